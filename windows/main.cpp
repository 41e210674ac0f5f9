#include "application.h"
#include "gamewindows.h"
#include "random.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char* argv[])
{
    using canterly::CommandLine;

    if (const std::optional<int> status = canterly::answerWithoutDisplay(argc, argv))
        return *status; // --help or --version: no display needed

    canterly::DisplayCheck displayCheck;
    QApplication app(argc, argv); // takes Qt's own options out of argv
    displayCheck.release();

    const CommandLine commandLine(QCoreApplication::arguments());
    if (commandLine.request() == CommandLine::Request::Error) {
        std::fputs(commandLine.text().toLocal8Bit().constData(), stderr);
        return 2;
    }
    if (!canterly::screenDepthSupported())
        return 1;

    // The game ends by "Exit" or a main window's close control, not when a window hides.
    QApplication::setQuitOnLastWindowClosed(false);
    canterly::describeApplication();

    canterly::ClockSeededRandom random;
    canterly::GameWindows windows(random);
    QObject::connect(&windows, &canterly::GameWindows::ended, &app, &QApplication::quit);
    return QApplication::exec();
}
