/*
 * Reads the command line, names the application to Qt and stands between Qt's messages and the
 * terminal while the display opens. CommandLine's constructor settles the request and its text,
 * and answer() prints them; answerWithoutDisplay() runs the same parser over raw argv but acts on
 * help and version alone. DisplayCheck keeps its state in previousHandler and heldMessages,
 * outside the object, so one may live at a time: a second would be handed holdMessage as its
 * previous handler. screenDepthSupported() has a screen to judge once the application object
 * exists.
 */
#include "application.h"

#include "buildinfo.h"

#include <QApplication>
#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QIcon>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace canterly {
namespace {

QString fromLatin1(const char* text)
{
    return QString::fromLatin1(text);
}

void print(std::FILE* stream, const QString& text)
{
    // The temporary byte array lives until fputs() has returned, so its pointer stays valid for
    // the call.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// --- DisplayCheck's message handler ---

// A message Qt sent while the display was being opened, kept with copies of its context's texts.
struct HeldMessage
{
    QtMsgType type;
    // The context's pointers are good only during the handler's call, hence copies. A null pointer
    // becomes an empty text.
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// The handler that release() puts back. Null means there is nothing to put back, which makes a
// second release() do nothing.
QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> heldMessages;

void passOn(const HeldMessage& message)
{
    // The context only points into message, which has to outlive the call below.
    const QMessageLogContext context(message.file.constData(), message.line,
                                     message.function.constData(), message.category.constData());
    previousHandler(message.type, context, message.text);
}

void passOnHeldMessages()
{
    for (const HeldMessage& message : heldMessages)
        passOn(message);
    heldMessages.clear();
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Qt's words when no platform plugin could be loaded or none could open its display.
    if (type == QtFatalMsg && text.contains(QLatin1String("Qt platform plugin"))) {
        std::fprintf(stderr, "%s: cannot open a display (set DISPLAY or WAYLAND_DISPLAY)\n",
                     buildinfo::programName);
        // _Exit() need not flush stdio's buffers, so the line is pushed out first. The held
        // messages are dropped on this path.
        std::fflush(stderr);
        // The application object is half made: leave without running any destructor.
        std::_Exit(1);
    }
    HeldMessage message{type,
                        QByteArray(context.file),
                        context.line,
                        QByteArray(context.function),
                        QByteArray(context.category),
                        text};
    if (type == QtFatalMsg) { // some other fatal fault: say everything, then Qt aborts
        // Held messages go first, so that the output keeps the order in which Qt sent them.
        passOnHeldMessages();
        passOn(message);
        return;
    }
    heldMessages.push_back(std::move(message));
}

} // namespace

void describeApplication()
{
    QApplication::setApplicationName(fromLatin1(buildinfo::programName));
    QApplication::setApplicationVersion(fromLatin1(buildinfo::version));
    QGuiApplication::setDesktopFileName(fromLatin1(buildinfo::appId));
    QIcon icon;
    // One picture per size, 16 giving ":/resources/icons/16.png" from the compiled-in resources. A
    // size added here needs its file there too.
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/resources/icons/%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

CommandLine::CommandLine(const QStringList& arguments)
{
    const QString program = fromLatin1(buildinfo::programName);
    // With words instead of letters, -h still works as a word of one letter, but -vh is not split:
    // it is the unknown option "vh" and ends as an error.
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform); read them as words, not as letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    // parse() reports a bad line through its result, where process() would print and exit by
    // itself. It reads on after an unknown option, so "--bogus --help" still finds help set. When
    // no branch below applies, the request stays Play.
    const bool parsed = parser.parse(arguments);

    // --help and --version win over whatever else is on the line.
    if (parser.isSet(help)) {
        m_request = Request::Help;
        m_text = QStringLiteral("Usage: %1 [options]\n"
                                "Bet on a race between two horses.\n"
                                "\n"
                                "Options:\n"
                                "  -h, --help     Show this help and exit.\n"
                                "  -v, --version  Show the version and exit.\n"
                                "\n"
                                "Qt's own options, such as -platform NAME, -display DISPLAY and "
                                "-style STYLE,\n"
                                "are accepted as well. See canterly(6).\n")
                     .arg(program);
    } else if (parser.isSet(version)) {
        m_request = Request::Version;
        m_text = QStringLiteral("%1 %2\n").arg(program, fromLatin1(buildinfo::version));
    } else if (!parsed) {
        m_request = Request::Error;
        // Both values go in through one arg() call: a "%1" typed by the user is then printed as it
        // stands, where chained calls would replace it again.
        m_text = QStringLiteral("%1: %2 Try '%1 --help'.\n").arg(program, parser.errorText());
    } else if (!parser.positionalArguments().isEmpty()) {
        m_request = Request::Error;
        m_text = QStringLiteral("%1: Unexpected argument '%2'. Try '%1 --help'.\n")
                     .arg(program, parser.positionalArguments().constFirst());
    }
}

std::optional<int> CommandLine::answer() const
{
    switch (m_request) {
    case Request::Play:
        break;
    case Request::Help:
    case Request::Version:
        print(stdout, m_text);
        return EXIT_SUCCESS;
    case Request::Error:
        print(stderr, m_text);
        return 2;
    }
    return std::nullopt;
}

// Error is left unanswered as well as Play, because argv still holds Qt's own options here.
// "-platform offscreen" is an unknown option to this parser, yet a good line once QApplication has
// taken it out.
std::optional<int> answerWithoutDisplay(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine(arguments);
    if (commandLine.request() != CommandLine::Request::Help &&
        commandLine.request() != CommandLine::Request::Version)
        return std::nullopt;
    return commandLine.answer();
}

DisplayCheck::DisplayCheck()
{
    previousHandler = qInstallMessageHandler(holdMessage);
}

DisplayCheck::~DisplayCheck()
{
    release();
}

void DisplayCheck::release()
{
    if (previousHandler == nullptr)
        return;
    // The previous handler returns before the messages are passed on, so that one sent meanwhile
    // goes straight to it and does not grow the list being walked. previousHandler is cleared last
    // because passOn() calls through it.
    qInstallMessageHandler(previousHandler);
    passOnHeldMessages();
    previousHandler = nullptr;
}

bool screenDepthSupported()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen there is nothing to measure, and the answer is true. A depth of 16 passes;
    // 8 prints the line and fails.
    if (screen == nullptr || screen->depth() >= 16)
        return true;
    print(stderr,
          QStringLiteral("%1: the screen has %2 bits per pixel; the game needs at least 16\n")
              .arg(fromLatin1(buildinfo::programName))
              .arg(screen->depth()));
    return false;
}

} // namespace canterly
