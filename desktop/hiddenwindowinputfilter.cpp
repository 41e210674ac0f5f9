#include "desktop/hiddenwindowinputfilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace canterly {
namespace {

bool isInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    // Made by Qt from a right-button press or the Menu key, and sent on even when the press was
    // dropped; dropping also what is dragged onto a hidden window.
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

HiddenWindowInputFilter::HiddenWindowInputFilter(std::initializer_list<QWidget*> windows,
                                                 QObject* parent)
    : QObject(parent)
{
    for (QWidget* window : windows)
        watch(window);
    QCoreApplication::instance()->installEventFilter(this);
}

void HiddenWindowInputFilter::watch(QWidget* window)
{
    m_windows.emplace_back(window);
}

bool HiddenWindowInputFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!isInput(*event) || !watched->isWidgetType())
        return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    if (window->isVisible() || std::none_of(m_windows.begin(), m_windows.end(),
                                            [window](const auto& ours) { return ours == window; }))
        return false;
    event->accept(); // taken here, so that it travels on to no parent either
    return true;
}

} // namespace canterly
