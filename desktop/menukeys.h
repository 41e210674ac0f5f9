#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QAction;
class QMenu;
class QMenuBar;

namespace canterly {

// Workaround (Qt 6.4.2, KWin 5.27): on Wayland the next menu opens once the window has the
// keyboard back. Re-check when either changes.
// Right and Left in an open menu of a menu bar move to the next or previous menu, as Qt does,
// but close the open menu first and open the other once the window has the keyboard back.
// On Wayland, Qt 6.4 opens the other menu as the first one's surface goes; KWin 5.27 then takes
// the keyboard from the program (a leave with no surface) before it gives it to the new menu,
// and Qt closes the new menu with the keyboard's going. Opening it a moment later, once the
// window has the keyboard again, works on every compositor. A move still pending ends when the
// window hides or closes, or when any command of the window runs (a menu item or its shortcut):
// the menu is not to open by itself later.
class MenuBarKeys final : public QObject
{
    Q_OBJECT

public:
    explicit MenuBarKeys(QMenuBar* bar);

    // Whether the menus of this program need it: on Wayland.
    static bool needed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveTo(QMenu* from, int step);
    void openPending();
    void dropPending();

    QMenuBar* m_bar;
    QPointer<QAction> m_pending;
    QTimer m_settle;
};

} // namespace canterly
