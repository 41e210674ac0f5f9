#pragma once

#include <QStringList>
#include <optional>

// What the program does before its windows exist: its name, version and icon, its command line,
// and the checks that the display can show it.

namespace canterly {

// Sets the application's name, version, desktop file name and window icon.
void describeApplication();

// The program's own command line: -h/--help and -v/--version, nothing else. Qt's own options
// (-platform, -display, -style, ...) are taken out by QApplication before the rest is read here.
class CommandLine
{
public:
    enum class Request { Play, Help, Version, Error };

    // Reads arguments as QCoreApplication::arguments() gives them, the program's path first.
    explicit CommandLine(const QStringList& arguments);

    Request request() const { return m_request; }
    // What to print: the help text, the version line or the error line, each ending in '\n'.
    const QString& text() const { return m_text; }
    // Prints the help or the version (status 0) or the error (status 2) and returns the exit
    // status; nothing for a line that starts the game.
    std::optional<int> answer() const;

private:
    Request m_request = Request::Play;
    QString m_text;
};

// Answers --help and --version straight from argv, before any display is opened, so that they
// work without one; anything else on the line is not judged then. Returns the exit status when it
// has answered.
std::optional<int> answerWithoutDisplay(int argc, char* argv[]);

// Qt ends a program whose platform plugin cannot open its display through a fatal message, that
// is by abort(). While it lives, this turns that message into one line,
//   canterly: cannot open a display (set DISPLAY or WAYLAND_DISPLAY)
// and exit status 1. Qt's other messages of that time are held back and passed on at release(),
// once the display is open, so that a failed start prints the one line only.
class DisplayCheck
{
public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    void release();
};

// Qt 6.4 cannot paint on a screen of less than 16 bits per pixel (its Fusion style crashes there
// and no other style draws anything). Returns false, after one line on stderr, on such a screen.
bool screenDepthSupported();

} // namespace canterly
