#include "desktop/colorscheme.h"
#include "desktop/desktopplatform.h"
#include "desktop/scalesettings.h"
#include "rules/random.h"
#include "windows/application.h"
#include "windows/betform.h"
#include "windows/buildinfo.h"
#include "windows/gamewindows.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = canterly::CommandLine::beforeDisplay(argc, argv).answer())
        return *status;
    // The scales that Qt reads from the environment are judged before any display too.
    if (const std::optional<int> status =
            canterly::refuseUnusableScale(canterly::buildinfo::programName))
        return *status;

    canterly::choosePlatformForDesktop();
    canterly::DisplayCheck displayCheck;
    QApplication app(argc, argv); // takes Qt's own options out of argv
    if (const std::optional<int> status =
            canterly::CommandLine(QCoreApplication::arguments()).answer()) {
        displayCheck.discard();
        return *status;
    }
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
