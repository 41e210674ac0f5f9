#include "menukeys.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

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

} // namespace canterly
