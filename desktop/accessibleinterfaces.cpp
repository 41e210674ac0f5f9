#include "accessibleinterfaces.h"

#include "accessiblecheckbox.h"
#include "accessibleextents.h"
#include "accessibletext.h"

#include <QAccessibleWidget>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace canterly {
namespace {

// What installAccessibleInterfaces() was given; Qt's factories are plain functions.
std::vector<const QMetaObject*>& framedWindows()
{
    static std::vector<const QMetaObject*> classes;
    return classes;
}

bool isOneOf(const QObject* object, const std::vector<const QMetaObject*>& classes)
{
    return object && std::any_of(classes.begin(), classes.end(), [object](const QMetaObject* type) {
               return object->metaObject()->inherits(type);
           });
}

QAccessibleInterface* topLevelWindow(QObject* object)
{
    if (isOneOf(object, framedWindows()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

QAccessibleInterface* fixedInterfaces(const QString&, QObject* object)
{
    if (QAccessibleInterface* window = topLevelWindow(object))
        return window;
    if (object->isWidgetType() && object->objectName() == QLatin1String(notificationObjectName))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    if (QAccessibleInterface* box = accessibleCheckBox(object))
        return box;
    return accessibleTextBox(object);
}

} // namespace

void installAccessibleInterfaces(std::vector<const QMetaObject*> framed)
{
    static const bool installed = [&framed] {
        framedWindows() = std::move(framed);
        QAccessible::installFactory(fixedInterfaces);
        reportExtentsInDevicePixels(); // wraps what fixedInterfaces and Qt make
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace canterly
