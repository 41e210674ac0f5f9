#include "windows/playgame.h"

#include "desktop/colorscheme.h"
#include "desktop/desktopplatform.h"
#include "desktop/scalesettings.h"
#include "windows/application.h"
#include "windows/betform.h"
#include "windows/buildinfo.h"
#include "windows/gamewindows.h"

#include <QApplication>

namespace canterly {

int playGame(int argc, char* argv[], RandomSource& random)
{
    if (const std::optional<int> status = CommandLine::beforeDisplay(argc, argv).answer())
        return *status;
    // The scales that Qt reads from the environment are judged before any display too.
    if (const std::optional<int> status = refuseUnusableScale(buildinfo::programName))
        return *status;

    choosePlatformForDesktop();
    DisplayCheck displayCheck;
    QApplication app(argc, argv); // takes Qt's own options out of argv
    if (const std::optional<int> status = CommandLine(QCoreApplication::arguments()).answer()) {
        displayCheck.discard();
        return *status;
    }
    displayCheck.release();

    if (!screenDepthSupported())
        return 1;

    // The game ends by "Exit" or a main window's close control, not when a window hides.
    QApplication::setQuitOnLastWindowClosed(false);
    describeApplication();

    GameWindows windows(random);
    QObject::connect(&windows, &GameWindows::ended, &app, &QApplication::quit);
    DesktopColorScheme colorScheme;
    colorScheme.startAfterFirstFrame(&windows.betForm());
    return QApplication::exec();
}

} // namespace canterly
