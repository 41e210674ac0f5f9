#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAction;
class QMenu;
class QMenuBar;

namespace canterly {

// Workaround (Qt 6.4.2, KWin 5.27; not reported): on Wayland the next menu opens once the window
// has the keyboard back. Re-check when either changes.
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

// Workaround (Qt 6.4.2 AT-SPI bridge, Orca 43; not reported): a menu that Alt and its access key
// opened stays open when the Alt of that chord reaches the program after it. Re-check when either
// changes.
// While a screen reader listens for keys, Qt's bridge holds every key press and release back
// until the reader has answered for it (or 100 ms have passed), then hands it on; but the
// access key runs the menu bar's shortcut at once, from the key itself. When the reader answers
// late (Orca 43 during a race's announcements), the chord's Alt press comes after the menu
// opened, and the open menu closes on it as on an Alt pressed alone. So when an access key
// opens a menu before its Alt press came, the next Alt press and release are that chord's and
// are dropped: the bridge hands keys on in the order they were typed, so a later Alt of the
// player's comes after them and still closes the menu or goes to the menu bar. Without a
// screen reader the Alt press always comes before its access key, and nothing is dropped.
class MnemonicChordKeys final : public QObject
{
    Q_OBJECT

public:
    explicit MnemonicChordKeys(QMenuBar* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Awaited { nothing, altPress, altRelease };

    QMenuBar* m_bar;
    bool m_altDown = false; // an Alt press reached a widget, and its release did not yet
    Awaited m_awaited = Awaited::nothing;
    int m_accessKey = 0;      // the chord's other key, whose release comes after its Alt press
    QElapsedTimer m_awaiting; // since the chord opened the menu
};

} // namespace canterly
