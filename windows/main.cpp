#include "application.h"
#include "betform.h"
#include "colorscheme.h"
#include "desktopplatform.h"
#include "gamewindows.h"
#include "random.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The whole line is judged before the display is opened, Qt's own options included.
    if (const std::optional<int> status = canterly::CommandLine(argc, argv).answer())
        return *status;

    canterly::choosePlatformForDesktop(argc, argv);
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
