#include "desktop/altchords.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace canterly {

AltChords::AltChords(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

AltChords::~AltChords()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool AltChords::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        !static_cast<QWidget*>(watched)->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!key->modifiers().testFlag(Qt::AltModifier) || key->text().isEmpty())
        return false;
    QKeyEvent withoutText(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                          key->nativeVirtualKey(), key->nativeModifiers(), QString(),
                          key->isAutoRepeat(), key->count(), key->device());
    withoutText.setTimestamp(key->timestamp());
    // Delivered the whole way in the original's place, to the box's parents too if it ignores it;
    // the original, taken here, then goes no further.
    QCoreApplication::sendEvent(watched, &withoutText);
    event->accept();
    return true;
}

} // namespace canterly
