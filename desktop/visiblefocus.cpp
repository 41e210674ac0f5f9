#include "visiblefocus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace canterly {

VisibleFocus::VisibleFocus(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

VisibleFocus::~VisibleFocus()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool VisibleFocus::eventFilter(QObject* watched, QEvent* event)
{
    // The show event reaches a window before its first frame is drawn, each time it is shown.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow())
            widget->setAttribute(Qt::WA_KeyboardFocusChange);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace canterly
