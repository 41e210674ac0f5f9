// Which platform the desktop session has the game run on, before Qt makes its own choice.
#include "desktop/desktopplatform.h"

#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <cstdio>

using namespace canterly;

namespace {

constexpr char asTheGameStarts[] = "--as-the-game-starts";

// What main() does on GNOME with an X display, then the platform Qt takes with the given
// option line: printed, status 0.
int startAsTheGame(const char* option, const char* platform)
{
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    qputenv("DISPLAY", ":none");
    qunsetenv("QT_QPA_PLATFORM");
    choosePlatformForDesktop();
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        return 3;
    int argc = 3;
    char program[] = "canterly";
    QByteArray optionText(option);
    QByteArray platformText(platform);
    char* argv[] = {program, optionText.data(), platformText.data(), nullptr};
    QGuiApplication app(argc, argv);
    std::printf("%s\n", qPrintable(QGuiApplication::platformName()));
    return 0;
}

} // namespace

class DesktopPlatformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gnomeRunsTheGameThroughXwayland_data()
    {
        QTest::addColumn<QByteArray>("desktop");  // XDG_CURRENT_DESKTOP
        QTest::addColumn<QByteArray>("session");  // XDG_SESSION_DESKTOP
        QTest::addColumn<QByteArray>("display");  // DISPLAY
        QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM
        QTest::addColumn<QByteArray>("chosen");
        QTest::newRow("GNOME on Wayland") << QByteArray("GNOME") << QByteArray("gnome")
                                          << QByteArray(":0") << QByteArray() << QByteArray("xcb");
        QTest::newRow("Ubuntu's GNOME") << QByteArray("ubuntu:GNOME") << QByteArray("ubuntu")
                                        << QByteArray(":1") << QByteArray() << QByteArray("xcb");
        QTest::newRow("GNOME Classic") << QByteArray("GNOME-Classic:GNOME") << QByteArray()
                                       << QByteArray(":0") << QByteArray() << QByteArray("xcb");
        QTest::newRow("GNOME by its session only")
            << QByteArray() << QByteArray("gnome") << QByteArray(":0") << QByteArray()
            << QByteArray("xcb");
        QTest::newRow("GNOME without Xwayland") << QByteArray("GNOME") << QByteArray("gnome")
                                                << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("GNOME, the player's platform")
            << QByteArray("GNOME") << QByteArray("gnome") << QByteArray(":0")
            << QByteArray("wayland") << QByteArray();
        QTest::newRow("KDE") << QByteArray("KDE") << QByteArray("plasmawayland") << QByteArray(":0")
                             << QByteArray() << QByteArray();
        QTest::newRow("sway") << QByteArray("sway") << QByteArray() << QByteArray(":0")
                              << QByteArray() << QByteArray();
        QTest::newRow("a name that only contains GNOME")
            << QByteArray("NOTGNOME") << QByteArray() << QByteArray(":0") << QByteArray()
            << QByteArray();
        QTest::newRow("no desktop named")
            << QByteArray() << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray();
    }

    void gnomeRunsTheGameThroughXwayland()
    {
        QFETCH(QByteArray, desktop);
        QFETCH(QByteArray, session);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, chosen);
        const QMap<QByteArray, QByteArray> environment{{"XDG_CURRENT_DESKTOP", desktop},
                                                       {"XDG_SESSION_DESKTOP", session},
                                                       {"DISPLAY", display},
                                                       {"QT_QPA_PLATFORM", platform},
                                                       {"WAYLAND_DISPLAY", "wayland-0"}};
        QCOMPARE(platformForDesktop([&](const char* name) { return environment.value(name); }),
                 chosen);
    }

    // The choice is made in the environment, which Qt reads before the command line: the
    // player's -platform wins without the game reading it.
    void thePlayersPlatformOnTheCommandLineWins_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("-platform") << QStringLiteral("-platform");
        QTest::newRow("--platform") << QStringLiteral("--platform");
    }

    void thePlayersPlatformOnTheCommandLineWins()
    {
        QFETCH(QString, option);
        QProcess game;
        game.start(QCoreApplication::applicationFilePath(),
                   {QString::fromLatin1(asTheGameStarts), option, QStringLiteral("offscreen")});
        QVERIFY(game.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(game.readAllStandardOutput()).trimmed();
        QVERIFY2(game.exitStatus() == QProcess::NormalExit && game.exitCode() == 0,
                 qPrintable(QStringLiteral("status %1: %2")
                                .arg(game.exitCode())
                                .arg(QString::fromLocal8Bit(game.readAllStandardError()))));
        QCOMPARE(said, QStringLiteral("offscreen"));
    }

    void qtDrawsNoFramesWhereTheCompositorDoes_data()
    {
        QTest::addColumn<QByteArray>("desktop"); // XDG_CURRENT_DESKTOP
        QTest::addColumn<QByteArray>("player");  // QT_WAYLAND_DISABLE_WINDOWDECORATION
        QTest::addColumn<bool>("compositorDraws");
        QTest::newRow("KDE") << QByteArray("KDE") << QByteArray() << true;
        QTest::newRow("sway") << QByteArray("sway") << QByteArray() << true;
        QTest::newRow("KDE in a list") << QByteArray("X-Custom:kde") << QByteArray() << true;
        QTest::newRow("KDE, the player's setting") << QByteArray("KDE") << QByteArray("0") << false;
        QTest::newRow("GNOME") << QByteArray("GNOME") << QByteArray() << false;
        QTest::newRow("weston") << QByteArray("weston") << QByteArray() << false;
        QTest::newRow("a name that only contains KDE")
            << QByteArray("KDE-ish") << QByteArray() << false;
        QTest::newRow("no desktop named") << QByteArray() << QByteArray() << false;
    }

    void qtDrawsNoFramesWhereTheCompositorDoes()
    {
        QFETCH(QByteArray, desktop);
        QFETCH(QByteArray, player);
        QFETCH(bool, compositorDraws);
        const QMap<QByteArray, QByteArray> environment{
            {"XDG_CURRENT_DESKTOP", desktop}, {"QT_WAYLAND_DISABLE_WINDOWDECORATION", player}};
        QCOMPARE(compositorDrawsFramesForDesktop(
                     [&](const char* name) { return environment.value(name); }),
                 compositorDraws);
    }
};

int main(int argc, char* argv[])
{
    if (argc == 4 && qstrcmp(argv[1], asTheGameStarts) == 0)
        return startAsTheGame(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    DesktopPlatformTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "desktopplatform_test.moc"
