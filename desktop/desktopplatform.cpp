#include "desktop/desktopplatform.h"

#include <QByteArrayList>
#include <cstring>

namespace canterly {

namespace {

bool listsGnome(const QByteArray& desktops)
{
    // A colon-separated list, as "ubuntu:GNOME" or "GNOME-Classic:GNOME".
    for (const QByteArray& desktop : desktops.split(':'))
        if (desktop.compare("GNOME", Qt::CaseInsensitive) == 0)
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
        listsGnome(environment("XDG_CURRENT_DESKTOP")) ||
        environment("XDG_SESSION_DESKTOP").compare("gnome", Qt::CaseInsensitive) == 0;
    if (!gnome || environment("DISPLAY").isEmpty())
        return {};
    return QByteArrayLiteral("xcb");
}

void choosePlatformForDesktop(int argc, const char* const* argv)
{
    const QByteArray platform =
        platformForDesktop([](const char* name) { return qgetenv(name); }, argc, argv);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace canterly
