#pragma once

#include "windows/fittedwindow.h"

#include <QWidget>

class QAction;
class QPushButton;

namespace canterly {

// The About window: title, author and where to send comments. "Done" and the close control
// hide it; it is only ever shown and hidden again.
class AboutWindow final : public FittedWindow<QWidget>
{
    Q_OBJECT

public:
    // Opens fitted to the screen at its layout's place (see windowsize.h).
    explicit AboutWindow(QWidget* parent = nullptr);

    QPushButton* doneButton() const { return m_done; }
    // The standard Quit key, which ends the game from this window too.
    QAction* exitAction() const { return m_exit; }

private:
    QPushButton* m_done = nullptr;
    QAction* m_exit = nullptr;
};

} // namespace canterly
