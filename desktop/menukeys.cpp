#include "desktop/menukeys.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>

namespace canterly {

MenuBarKeys::MenuBarKeys(QMenuBar* bar) : QObject(bar), m_bar(bar)
{
    for (QAction* action : bar->actions())
        if (QMenu* menu = action->menu())
            menu->installEventFilter(this);
    m_settle.setSingleShot(true);
    m_settle.setInterval(150);
    // Once the keyboard had time to come back; if it is still away then, when it comes back.
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (m_bar->window()->isActiveWindow())
            openPending();
    });
    bar->window()->installEventFilter(this);
    // A menu's signal covers its items chosen by shortcut as well as from the menu.
    connect(bar, &QMenuBar::triggered, this, &MenuBarKeys::dropPending);
    for (QAction* action : bar->window()->actions())
        connect(action, &QAction::triggered, this, &MenuBarKeys::dropPending);
}

void MenuBarKeys::dropPending()
{
    m_pending = nullptr;
    m_settle.stop();
}

bool MenuBarKeys::needed()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool MenuBarKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bar->window()) {
        if (event->type() == QEvent::WindowActivate && m_pending && !m_settle.isActive())
            openPending();
        else if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            dropPending();
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* menu = static_cast<QMenu*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
        return false;
    const bool rightToLeft = menu->layoutDirection() == Qt::RightToLeft;
    int step = 0;
    if (key->key() == Qt::Key_Right)
        step = rightToLeft ? -1 : 1;
    else if (key->key() == Qt::Key_Left)
        step = rightToLeft ? 1 : -1;
    // Right on an item with a submenu opens that submenu, as Qt does.
    if (step == 0 ||
        (key->key() == Qt::Key_Right && menu->activeAction() && menu->activeAction()->menu()))
        return false;
    moveTo(menu, step);
    return true;
}

void MenuBarKeys::moveTo(QMenu* from, int step)
{
    QList<QAction*> menus;
    for (QAction* action : m_bar->actions())
        if (action->menu() && action->isVisible() && action->isEnabled())
            menus.append(action);
    const qsizetype here = menus.indexOf(from->menuAction());
    if (here < 0 || menus.size() < 2)
        return;
    m_pending = menus.at((here + step + menus.size()) % menus.size());
    from->hide();
    m_settle.start();
}

void MenuBarKeys::openPending()
{
    QAction* action = m_pending;
    m_pending = nullptr;
    if (!action || !m_bar->window()->isVisible())
        return;
    m_bar->setActiveAction(action);
    if (QMenu* menu = action->menu()) {
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
                menu->setActiveAction(item);
                break;
            }
    }
}

namespace {

// How long a chord's keys may come after its access key ran: the bridge waits 100 ms for the
// reader's answer to each key; the rest is for a busy machine. Past it, a reader took the keys.
constexpr qint64 chordKeysLate = 2000;

} // namespace

MnemonicChordKeys::MnemonicChordKeys(QMenuBar* bar) : QObject(bar), m_bar(bar)
{
    // Keys reach the widgets, whichever window or menu has the keyboard, only once the bridge
    // handed them on: the application's filter sees them all there.
    qApp->installEventFilter(this);
}

bool MnemonicChordKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationDeactivate) {
        // The release of an Alt held while the keyboard went elsewhere comes to another program.
        m_altDown = false;
        m_awaited = Awaited::nothing;
    } else if (type == QEvent::Shortcut && watched == m_bar) {
        const QKeyCombination chord = static_cast<QShortcutEvent*>(event)->key()[0];
        if (!m_altDown && chord.keyboardModifiers().testFlag(Qt::AltModifier)) {
            m_awaited = Awaited::altPress;
            m_accessKey = chord.key();
            m_awaiting.start();
        }
    } else if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
               watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat())
            return false;
        if (m_awaited != Awaited::nothing && m_awaiting.elapsed() > chordKeysLate)
            m_awaited = Awaited::nothing;
        const bool press = type == QEvent::KeyPress;
        if (key->key() == Qt::Key_Alt) {
            if (press && m_awaited == Awaited::altPress) {
                m_awaited = Awaited::altRelease;
                return true;
            }
            if (!press && m_awaited == Awaited::altRelease) {
                m_awaited = Awaited::nothing;
                return true;
            }
            // An Alt release awaited as a press: the chord's press came before the menu opened.
            m_awaited = Awaited::nothing;
            m_altDown = press;
        } else if (!press && key->key() == m_accessKey && m_awaited == Awaited::altPress) {
            // The chord's Alt press, typed before this key, came already or was a reader's.
            m_awaited = Awaited::nothing;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace canterly
