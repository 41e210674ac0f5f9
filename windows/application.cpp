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
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// --- DisplayCheck's message handler ---

// A message Qt sent while the display was being opened, kept with copies of its context's texts.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> heldMessages;

void passOn(const HeldMessage& message)
{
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

// Workaround (Qt 6.4.2): Qt's own options, written out here as Qt lists them nowhere.
// Re-check when Qt changes.
// What QApplication and its X11 and Wayland platform plugins take out of the line (Qt 6.4),
// with a value and without.
constexpr const char* qtOptionsWithValue[] = {"platform",
                                              "platformpluginpath",
                                              "platformtheme",
                                              "plugin",
                                              "qwindowgeometry",
                                              "qwindowicon",
                                              "qwindowtitle",
                                              "geometry",
                                              "title",
                                              "icon",
                                              "session",
                                              "display",
                                              "name",
                                              "visual",
                                              "style",
                                              "stylesheet",
                                              "qmljsdebugger"};
constexpr const char* qtFlags[] = {"reverse", "testability", "nograb", "dograb", "widgetcount"};

// Workaround (Qt 6.4.2): Qt reads its options only as "-name value"; "-name=value" it leaves in
// argv unread, so the option would be silently ignored. Re-check when Qt parses that form.
// Returns the first Qt option written so, if any; -style=NAME and -stylesheet=FILE Qt reads.
std::optional<QString> qtOptionWithEqualsSign(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (!argument.startsWith(QLatin1Char('-')) || equals < 0)
            continue;
        QString name = argument.left(equals);
        name.remove(0, name.startsWith(QLatin1String("--")) ? 2 : 1);
        if (name == QLatin1String("style") || name == QLatin1String("stylesheet"))
            continue;
        for (const char* option : qtOptionsWithValue)
            if (name == QLatin1String(option))
                return name;
    }
    return std::nullopt;
}

// Workaround (Qt 6.4.2): a window of 99999999x99999999 crashes Qt's painting, and a geometry it
// cannot read it silently ignores. Re-check when Qt bounds the geometry itself.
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

QStringList argumentList(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

void describeApplication()
{
    QApplication::setApplicationName(fromLatin1(buildinfo::programName));
    QApplication::setApplicationVersion(fromLatin1(buildinfo::version));
    QGuiApplication::setDesktopFileName(fromLatin1(buildinfo::appId));
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/resources/icons/%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

CommandLine::CommandLine(const QStringList& arguments)
{
    const QString program = fromLatin1(buildinfo::programName);
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform); read them as words, not as letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : qtOptionsWithValue)
        parser.addOption(QCommandLineOption(fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char* name : qtFlags)
        parser.addOption(QCommandLineOption(fromLatin1(name)));
    const bool parsed = parser.parse(arguments);
    const std::optional<QString> withEquals = qtOptionWithEqualsSign(arguments);
    QString badGeometry;
    for (const char* name : {"qwindowgeometry", "geometry"})
        if (parsed && parser.isSet(fromLatin1(name)) &&
            !sensibleGeometry(parser.value(fromLatin1(name))))
            badGeometry =
                QStringLiteral("-%1 '%2'").arg(fromLatin1(name), parser.value(fromLatin1(name)));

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
        m_text = QStringLiteral("%1: %2 Try '%1 --help'.\n").arg(program, parser.errorText());
    } else if (withEquals) {
        m_request = Request::Error;
        m_text = QStringLiteral("%1: Qt's option '-%2' takes its value as the next argument "
                                "(-%2 VALUE). Try '%1 --help'.\n")
                     .arg(program, *withEquals);
    } else if (!badGeometry.isEmpty()) {
        m_request = Request::Error;
        m_text = QStringLiteral("%1: %2 is not a window geometry WIDTHxHEIGHT+X+Y of at most "
                                "16384 pixels each. Try '%1 --help'.\n")
                     .arg(program, badGeometry);
    } else if (!parser.positionalArguments().isEmpty()) {
        m_request = Request::Error;
        m_text = QStringLiteral("%1: Unexpected argument '%2'. Try '%1 --help'.\n")
                     .arg(program, parser.positionalArguments().constFirst());
    }
}

CommandLine::CommandLine(int argc, char* argv[]) : CommandLine(argumentList(argc, argv)) {}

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

void DisplayCheck::release()
{
    if (previousHandler == nullptr)
        return;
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
