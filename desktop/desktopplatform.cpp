#include "desktopplatform.h"

#include <QByteArrayList>
#include <cstring>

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

QByteArray platformForDesktop(const EnvironmentReader& environment, int argc,
                              const char* const* argv)
{
    if (!environment("QT_QPA_PLATFORM").isEmpty())
        return {};
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
            std::strncmp(argv[i], "-platform=", 10) == 0 ||
            std::strncmp(argv[i], "--platform=", 11) == 0)
            return {};
    const bool gnome =
        listsDesktop(environment("XDG_CURRENT_DESKTOP"), "GNOME") ||
        environment("XDG_SESSION_DESKTOP").compare("gnome", Qt::CaseInsensitive) == 0;
    if (!gnome || environment("DISPLAY").isEmpty())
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

void choosePlatformForDesktop(int argc, const char* const* argv)
{
    const EnvironmentReader environment = [](const char* name) { return qgetenv(name); };
    const QByteArray platform = platformForDesktop(environment, argc, argv);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    if (compositorDrawsFramesForDesktop(environment))
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}

} // namespace canterly
