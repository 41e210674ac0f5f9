#include "desktop/keyopenedwindows.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <utility>

namespace canterly {
namespace {

bool isModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

} // namespace

KeyOpenedWindows::KeyOpenedWindows(QObject* parent, std::function<bool()> needed)
    : QObject(parent), m_needed(needed ? std::move(needed) : [] { return QAccessible::isActive(); })
{
    m_latest.setSingleShot(true);
    m_latest.setInterval(latest);
    connect(&m_latest, &QTimer::timeout, this, [this] {
        m_held.reset();
        openPending();
    });
    QCoreApplication::instance()->installEventFilter(this);
}

void KeyOpenedWindows::open(std::function<void()> openWindow)
{
    if (!m_held || !m_needed()) {
        openWindow();
        return;
    }
    m_pending.push_back(std::move(openWindow));
    if (!m_latest.isActive())
        m_latest.start();
}

void KeyOpenedWindows::openPending()
{
    m_latest.stop();
    // A window opened may choose another, which then waits for no key.
    std::vector<std::function<void()>> pending;
    pending.swap(m_pending);
    for (const auto& openWindow : pending)
        openWindow();
}

// The menus' own filter, apart from the application's, which sees their keys too.
class KeyOpenedWindows::MenuFilter final : public QObject
{
public:
    explicit MenuFilter(KeyOpenedWindows* windows) : QObject(windows), m_windows(windows) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return m_windows->menuKey(static_cast<QMenu*>(watched), event);
    }

private:
    KeyOpenedWindows* m_windows;
};

void KeyOpenedWindows::watch(QMenu* menu)
{
    if (!m_menuFilter)
        m_menuFilter = new MenuFilter(this);
    menu->installEventFilter(m_menuFilter);
}

// The menu's own keys, as they reach it: after the application's filters, Qt's AT-SPI bridge's
// among them, which hands each key on once a screen reader answered for it.
bool KeyOpenedWindows::menuKey(QMenu* menu, QEvent* event)
{
    if (event->type() == QEvent::Hide && menu == m_menuHeld) {
        m_menuHeld = nullptr; // closed meanwhile: the key chooses nothing
        return false;
    }
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || m_replaying)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (menu == m_menuHeld && key->key() == m_heldKey) {
        if (event->type() == QEvent::KeyPress)
            return true; // a held key's repeat
        if (key->isAutoRepeat())
            return true;
        // The press now, the release on its way: the key is up already for open().
        m_menuHeld = nullptr;
        QKeyEvent press(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        m_replaying = true;
        QCoreApplication::sendEvent(menu, &press);
        m_replaying = false;
        return false;
    }
    const bool choosing =
        key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
        (key->key() == Qt::Key_Space &&
         menu->style()->styleHint(QStyle::SH_Menu_SpaceActivatesItem, nullptr, menu));
    const QAction* item = menu->activeAction();
    if (event->type() != QEvent::KeyPress || !choosing || key->isAutoRepeat() || !item ||
        !item->isEnabled() || item->menu() || item->isSeparator() || !m_needed())
        return false;
    m_menuHeld = menu;
    m_heldKey = key->key();
    return true;
}

// A release is the held key's by its place on the keyboard where the window system tells it
// (with Shift let go first, a release can carry another key code than its press), else by its
// key code.
bool KeyOpenedWindows::releases(const Key& held, const QKeyEvent& release)
{
    if (held.scanCode != 0 && release.nativeScanCode() != 0)
        return held.scanCode == release.nativeScanCode();
    return held.key == release.key();
}

// Every key event passes here, once or (a key that Qt's AT-SPI bridge held back and hands on)
// twice, and a press that a shortcut takes as a ShortcutOverride alone.
bool KeyOpenedWindows::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationDeactivate) {
        // The release of a key still down goes to another program.
        m_held.reset();
        if (!m_pending.empty())
            openPending();
        return QObject::eventFilter(watched, event);
    }
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride &&
         type != QEvent::KeyRelease) ||
        m_replaying)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->isAutoRepeat() || isModifier(key->key()))
        return QObject::eventFilter(watched, event);
    if (type != QEvent::KeyRelease) {
        m_held = Key{key->key(), key->nativeScanCode()};
    } else if (m_held && releases(*m_held, *key)) {
        m_held.reset();
        if (!m_pending.empty())
            openPending(); // before the release goes on, as a press's command runs before it does
    }
    return QObject::eventFilter(watched, event);
}

} // namespace canterly
