#include "accessibility.h"

#include "aboutwindow.h"
#include "betform.h"

#include <QAccessibleWidget>

namespace canterly {
namespace {

QAccessibleInterface* topLevelWindow(const QString&, QObject* object)
{
    if (qobject_cast<BetForm*>(object) || qobject_cast<AboutWindow*>(object))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void describeWindowsToAssistiveTechnologies()
{
    static const bool installed = [] {
        QAccessible::installFactory(topLevelWindow);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace canterly
