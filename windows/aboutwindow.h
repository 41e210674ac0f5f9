#pragma once

#include <QWidget>

class QAction;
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
    // The standard Quit key, which ends the game from this window too.
    QAction* exitAction() const { return m_exit; }

private:
    QPushButton* m_done = nullptr;
    QAction* m_exit = nullptr;
};

} // namespace canterly
