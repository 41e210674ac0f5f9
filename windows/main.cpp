#include "gamewindows.h"
#include "random.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(
        false); // the game ends by "Exit" or a main window's close
    canterly::describeApplication();

    canterly::ClockSeededRandom random;
    canterly::GameWindows windows(random);
    QObject::connect(&windows, &canterly::GameWindows::ended, &app, &QApplication::quit);
    return QApplication::exec();
}
