#include "application.h"
#include "betform.h"
#include "buildinfo.h"
#include "colorscheme.h"
#include "desktopplatform.h"
#include "gamewindows.h"
#include "random.h"
#include "scalesettings.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The whole line is judged before the display is opened, Qt's own options included.
    if (const std::optional<int> status = canterly::CommandLine(argc, argv).answer())
        return *status;
    // So are the scales that Qt reads from the environment, which the line cannot override.
    if (const std::optional<int> status =
            canterly::refuseUnusableScale(canterly::buildinfo::programName))
        return *status;

    canterly::choosePlatformForDesktop();
    canterly::DisplayCheck displayCheck;
    QApplication app(argc, argv); // takes Qt's own options out of argv
    displayCheck.release();

    if (!canterly::screenDepthSupported())
        return 1;

    // The game ends by "Exit" or a main window's close control, not when a window hides.
    QApplication::setQuitOnLastWindowClosed(false);
    canterly::describeApplication();

    canterly::ClockSeededRandom random;
    canterly::GameWindows windows(random);
    QObject::connect(&windows, &canterly::GameWindows::ended, &app, &QApplication::quit);
    canterly::DesktopColorScheme colorScheme;
    colorScheme.startAfterFirstFrame(&windows.betForm());
    return QApplication::exec();
}
