#include "windows/application.h"

#include "windows/buildinfo.h"

#include <QApplication>
#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QIcon>
#include <QRegularExpression>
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

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The text between the first pair of double quotes in a message.
QString firstQuoted(const QString& text)
{
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('"'), open + 1);
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

// What failed, from the messages Qt sent before its fatal one (held) and that one (fatal): the
// first platform plugin Qt tried names the cause, as a platform Qt falls back on after it (xcb
// when no DISPLAY is set) did not stand a chance.
QString whyNoPlatform(const QString& fatal)
{
    std::optional<QString> xcbDisplay; // the X display that xcb could not open, if it tried
    for (const HeldMessage& message : heldMessages) {
        const QString& text = message.text;
        if (text.startsWith(QLatin1String("could not connect to display"))) {
            xcbDisplay = text.mid(qsizetype(sizeof "could not connect to display") - 1).trimmed();
            continue;
        }
        const QString plugin = firstQuoted(text);
        if (text.startsWith(QLatin1String("Could not find the Qt platform plugin"))) {
            QString available = fatal.section(QLatin1String("Available platform plugins are:"), 1);
            available = available.trimmed();
            if (available.endsWith(QLatin1Char('.')))
                available.chop(1);
            return QStringLiteral("there is no Qt platform plugin %1 (available: %2)")
                .arg(quoted(plugin), available);
        }
        if (!text.startsWith(QLatin1String("Could not load the Qt platform plugin")))
            continue;
        if (plugin == QLatin1String("xcb") && xcbDisplay && !xcbDisplay->isEmpty())
            return QStringLiteral("cannot open the X display %1").arg(quoted(*xcbDisplay));
        if (plugin == QLatin1String("xcb") && xcbDisplay)
            break; // no display named at all
        if (plugin.startsWith(QLatin1String("wayland"))) {
            const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
            return QStringLiteral("cannot open the Wayland display %1")
                .arg(quoted(display.isEmpty() ? QStringLiteral("wayland-0") : display));
        }
        return QStringLiteral("the Qt platform plugin %1 cannot start").arg(quoted(plugin));
    }
    return QStringLiteral("cannot open a display (set DISPLAY or WAYLAND_DISPLAY)");
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Qt's words when no platform plugin could be loaded or none could open its display.
    if (type == QtFatalMsg && text.contains(QLatin1String("Qt platform plugin"))) {
        print(stderr, QStringLiteral("%1: %2\n")
                          .arg(fromLatin1(buildinfo::programName), whyNoPlatform(text)));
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
        passOnHeldMessages();
        passOn(message);
        return;
    }
    heldMessages.push_back(std::move(message));
}

// Workaround (Qt 6.4.2; not reported): a window of 99999999x99999999 crashes Qt's painting, and a
// geometry it cannot read it silently ignores. Re-check when Qt bounds the geometry itself.
// Whether a window geometry as X11 writes it, [=][WxH][{+-}X{+-}Y], stays within what Qt can
// paint.
bool sensibleGeometry(const QString& geometry)
{
    constexpr int largest = 16384;
    static const QRegularExpression form(
        QStringLiteral("^=?(?:(\\d{1,9})x(\\d{1,9}))?(?:([+-]\\d{1,9})([+-]\\d{1,9}))?$"));
    const QRegularExpressionMatch match = form.match(geometry);
    if (!match.hasMatch() || geometry.isEmpty() || geometry == QLatin1String("="))
        return false;
    for (int part : {1, 2})
        if (match.hasCaptured(part) &&
            (match.captured(part).toInt() < 1 || match.captured(part).toInt() > largest))
            return false;
    for (int part : {3, 4})
        if (match.hasCaptured(part) && std::abs(match.captured(part).toInt()) > largest)
            return false;
    return true;
}

QString helpText()
{
    return QStringLiteral("Usage: %1 [options]\n"
                          "Bet on a race between two horses.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     Show this help and exit.\n"
                          "  -v, --version  Show the version and exit.\n"
                          "\n"
                          "Qt's own options, such as -platform NAME, -display DISPLAY and "
                          "-style STYLE,\n"
                          "are accepted as well. See canterly(6).\n")
        .arg(fromLatin1(buildinfo::programName));
}

QString versionText()
{
    return QStringLiteral("%1 %2\n").arg(fromLatin1(buildinfo::programName),
                                         fromLatin1(buildinfo::version));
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

CommandLine::CommandLine(Request request, QString text)
    : m_request(request), m_text(std::move(text))
{
}

CommandLine CommandLine::beforeDisplay(int argc, char* argv[])
{
    bool version = false;
    std::optional<QString> badGeometry;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        // Single-dash words are options too, as Qt writes its own (-platform).
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        if (name == QLatin1String("h") || name == QLatin1String("help"))
            return CommandLine(Request::Help, helpText());
        version = version || name == QLatin1String("v") || name == QLatin1String("version");
        if ((name == QLatin1String("qwindowgeometry") || name == QLatin1String("geometry")) &&
            i + 1 < argc && !badGeometry) {
            const QString geometry = QString::fromLocal8Bit(argv[i + 1]);
            if (!sensibleGeometry(geometry))
                badGeometry = QStringLiteral("-%1 '%2'").arg(name, geometry);
        }
    }
    if (version)
        return CommandLine(Request::Version, versionText());
    if (badGeometry)
        return CommandLine(Request::Error,
                           QStringLiteral("%1: %2 is not a window geometry WIDTHxHEIGHT+X+Y of at "
                                          "most 16384 pixels each. Try '%1 --help'.\n")
                               .arg(fromLatin1(buildinfo::programName), *badGeometry));
    return CommandLine();
}

CommandLine::CommandLine(const QStringList& arguments)
{
    const QString program = fromLatin1(buildinfo::programName);
    QCommandLineParser parser;
    // Single-dash words are options, as Qt writes its own: a -platform=NAME that Qt left unread
    // is the unknown option 'platform', not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    const bool parsed = parser.parse(arguments);

    if (parser.isSet(help)) {
        m_request = Request::Help;
        m_text = helpText();
    } else if (parser.isSet(version)) {
        m_request = Request::Version;
        m_text = versionText();
    } else if (!parsed) {
        m_request = Request::Error;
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

DisplayCheck::DisplayCheck()
{
    previousHandler = qInstallMessageHandler(holdMessage);
}

DisplayCheck::~DisplayCheck()
{
    release();
}

void DisplayCheck::discard()
{
    heldMessages.clear();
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
    if (screen == nullptr || screen->depth() >= 15)
        return true;
    print(stderr,
          QStringLiteral("%1: the screen has %2 bits per pixel; the game needs at least 15\n")
              .arg(fromLatin1(buildinfo::programName))
              .arg(screen->depth()));
    return false;
}

} // namespace canterly
