#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QMenu;

namespace canterly {

// Workaround (Orca 48.1, Qt 6.8.2; not reported): while a screen reader listens, a window that a
// key press chose opens once that key is released. Re-check when Orca changes.
// Orca 48 hears the keys beside the program, not before it, and takes each press when it gets to
// it: by then the program has often acted on it. At a press Orca takes the window that is active
// then for its own (without its announcement, or interrupting it), interrupts what it says and
// echoes the key, and takes that window's focused control for presented; the window's own events
// then find nothing new to say. So Return on "About" was heard as "return" alone, Ctrl+N as "n".
// Orca says and interrupts nothing at a key's release. A window opened then is announced, its
// name and its focused control (and so is the window under a message box closed then); Orca 43,
// which hears every key before the program, is not affected either way. Without an assistive
// technology the window opens at once. A menu closes at the press that chooses its item, and the
// focus goes back to the window under it, which Orca would announce before the new window: so in a
// watched menu the keys that choose an item (Return, Enter, and Space where the style says so)
// choose at their release, the menu closing as the window opens.
class KeyOpenedWindows final : public QObject
{
    Q_OBJECT

public:
    // Watches the program's keys from now on. `needed` tells whether to wait for the release;
    // by default while an assistive technology listens (QAccessible::isActive()).
    explicit KeyOpenedWindows(QObject* parent = nullptr, std::function<bool()> needed = {});

    // Runs `openWindow` now, or, while the key other than a modifier that was pressed last in
    // the program is held down, once it is up: at most `latest` later, for a release that never
    // comes.
    void open(std::function<void()> openWindow);
    // The keys that choose an item of the menu choose it at their release, while needed.
    void watch(QMenu* menu);

    static constexpr int latest = 1000; // ms

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class MenuFilter;

    void openPending();
    bool menuKey(QMenu* menu, QEvent* event);

    struct Key
    {
        int key;
        quint32 scanCode; // 0 where the window system tells none
    };
    static bool releases(const Key& held, const QKeyEvent& release);

    std::function<bool()> m_needed;
    std::optional<Key> m_held; // pressed last, and not yet released
    std::vector<std::function<void()>> m_pending;
    QTimer m_latest;
    MenuFilter* m_menuFilter = nullptr;
    QPointer<QMenu> m_menuHeld; // whose choosing key is held down
    int m_heldKey = 0;
    bool m_replaying = false; // a held menu key's press, handed on at its release
};

} // namespace canterly
