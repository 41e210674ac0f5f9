#include "application.h"
#include "gamewindows.h"
#include "random.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The game ends by "Exit" or a main window's close control, not when a window hides.
    QApplication::setQuitOnLastWindowClosed(false);
    canterly::describeApplication();

    canterly::ClockSeededRandom random;
    canterly::GameWindows windows(random);
    QObject::connect(&windows, &canterly::GameWindows::ended, &app, &QApplication::quit);
    return QApplication::exec();
}
