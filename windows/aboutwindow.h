#pragma once

#include <QWidget>

class QPushButton;

namespace canterly {

class Twips;

// The About window: title, author and where to send comments. "Done" and the close control
// hide it; it is only ever shown and hidden again.
class AboutWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit AboutWindow(const Twips& twips, QWidget* parent = nullptr);

    QPushButton* doneButton() const { return m_done; }

private:
    QPushButton* m_done = nullptr;
};

} // namespace canterly
