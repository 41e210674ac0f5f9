#include "desktop/desktopplatform.h"

#include <QByteArrayList>

namespace canterly {

bool gnomeSession(const EnvironmentReader& environment)
{
    // XDG_CURRENT_DESKTOP is a colon-separated list.
    for (const QByteArray& desktop : environment("XDG_CURRENT_DESKTOP").split(':'))
        if (desktop.compare("GNOME", Qt::CaseInsensitive) == 0)
            return true;
    return environment("XDG_SESSION_DESKTOP").compare("gnome", Qt::CaseInsensitive) == 0;
}

QByteArray platformForDesktop(const EnvironmentReader& environment)
{
    if (!environment("QT_QPA_PLATFORM").isEmpty() || !gnomeSession(environment) ||
        environment("DISPLAY").isEmpty())
        return {};
    return QByteArrayLiteral("xcb");
}

void choosePlatformForDesktop()
{
    const QByteArray platform = platformForDesktop([](const char* name) { return qgetenv(name); });
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace canterly
