#pragma once

#include <QStringList>
#include <optional>

// What the program does before its windows exist: its name, version and icon, its command line,
// and the checks that the display can show it.

namespace canterly {

// Sets the application's name, version, desktop file name and window icon.
void describeApplication();

// The program's own command line: -h/--help and -v/--version, nothing else. Qt takes its own
// options (-platform, -display, -style, ...) out of the line as QApplication is made; what it
// leaves is the program's.
class CommandLine
{
public:
    enum class Request { Play, Help, Version, Error };

    // What is answered from argv before Qt opens a display, and so without one: --help or
    // --version, wherever they stand, and a window geometry that Qt would crash on (see
    // sensibleGeometry in application.cpp). Any other line is Play here.
    static CommandLine beforeDisplay(int argc, char* argv[]);
    // Reads what Qt left of the line (QCoreApplication::arguments()), the program's path first.
    explicit CommandLine(const QStringList& arguments);

    Request request() const { return m_request; }
    // What to print: the help text, the version line or the error line, each ending in '\n'.
    const QString& text() const { return m_text; }
    // Prints the help or the version (status 0) or the error (status 2) and returns the exit
    // status; nothing for a line that starts the game.
    std::optional<int> answer() const;

private:
    CommandLine() = default;
    CommandLine(Request request, QString text);

    Request m_request = Request::Play;
    QString m_text;
};

// Qt ends a program whose platform plugin cannot be loaded or cannot open its display through a
// fatal message, that is by abort(). While it lives, this turns that message into one line that
// names what failed, for example
//   canterly: cannot open the X display ":5"
//   canterly: there is no Qt platform plugin "garbage" (available: offscreen, wayland, xcb, ...)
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
    // Drops what Qt said and lets go, for a start that ends at once with a line of its own (a
    // command line refused), which is then the one line.
    void discard();
};

// Workaround (Qt 6.4.2; not reported): refuses a screen that Qt cannot paint on. Re-check when Qt
// changes.
// Qt 6.4 cannot paint on a screen of less than 15 bits per pixel (its Fusion style crashes at 8
// bits and no other style draws anything); 15 bits and more it paints. Returns false, after one
// line on stderr, on such a screen.
bool screenDepthSupported();

} // namespace canterly
