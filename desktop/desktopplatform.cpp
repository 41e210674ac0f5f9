#include "desktop/desktopplatform.h"

#include <QByteArrayList>

namespace canterly {

namespace {

bool listsDesktop(const QByteArray& desktops, const char* name)
{
    // A colon-separated list, as "ubuntu:GNOME" or "GNOME-Classic:GNOME".
    for (const QByteArray& desktop : desktops.split(':'))
        if (desktop.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool gnomeSession(const EnvironmentReader& environment)
{
    if (listsDesktop(environment("XDG_CURRENT_DESKTOP"), "GNOME"))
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

bool compositorDrawsFramesForDesktop(const EnvironmentReader& environment)
{
    if (!environment("QT_WAYLAND_DISABLE_WINDOWDECORATION").isEmpty())
        return false;
    const QByteArray desktops = environment("XDG_CURRENT_DESKTOP");
    return listsDesktop(desktops, "KDE") || listsDesktop(desktops, "sway");
}

void choosePlatformForDesktop()
{
    const EnvironmentReader environment = [](const char* name) { return qgetenv(name); };
    const QByteArray platform = platformForDesktop(environment);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    if (compositorDrawsFramesForDesktop(environment))
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}

} // namespace canterly
