// Which platform the desktop session has the game run on, before Qt makes its own choice.
#include "desktopplatform.h"

#include <QMap>
#include <QTest>

using namespace canterly;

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
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("chosen");
        QTest::newRow("GNOME on Wayland")
            << QByteArray("GNOME") << QByteArray("gnome") << QByteArray(":0") << QByteArray()
            << QByteArray() << QByteArray("xcb");
        QTest::newRow("Ubuntu's GNOME")
            << QByteArray("ubuntu:GNOME") << QByteArray("ubuntu") << QByteArray(":1")
            << QByteArray() << QByteArray() << QByteArray("xcb");
        QTest::newRow("GNOME Classic")
            << QByteArray("GNOME-Classic:GNOME") << QByteArray() << QByteArray(":0") << QByteArray()
            << QByteArray() << QByteArray("xcb");
        QTest::newRow("GNOME by its session only")
            << QByteArray() << QByteArray("gnome") << QByteArray(":0") << QByteArray()
            << QByteArray() << QByteArray("xcb");
        QTest::newRow("GNOME without Xwayland")
            << QByteArray("GNOME") << QByteArray("gnome") << QByteArray() << QByteArray()
            << QByteArray() << QByteArray();
        QTest::newRow("GNOME, the player's platform")
            << QByteArray("GNOME") << QByteArray("gnome") << QByteArray(":0")
            << QByteArray("wayland") << QByteArray() << QByteArray();
        QTest::newRow("GNOME, -platform given")
            << QByteArray("GNOME") << QByteArray("gnome") << QByteArray(":0") << QByteArray()
            << QByteArray("-platform") << QByteArray();
        QTest::newRow("GNOME, --platform given")
            << QByteArray("GNOME") << QByteArray("gnome") << QByteArray(":0") << QByteArray()
            << QByteArray("--platform") << QByteArray();
        QTest::newRow("KDE") << QByteArray("KDE") << QByteArray("plasmawayland") << QByteArray(":0")
                             << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("sway") << QByteArray("sway") << QByteArray() << QByteArray(":0")
                              << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("a name that only contains GNOME")
            << QByteArray("NOTGNOME") << QByteArray() << QByteArray(":0") << QByteArray()
            << QByteArray() << QByteArray();
        QTest::newRow("no desktop named") << QByteArray() << QByteArray() << QByteArray(":0")
                                          << QByteArray() << QByteArray() << QByteArray();
    }

    void gnomeRunsTheGameThroughXwayland()
    {
        QFETCH(QByteArray, desktop);
        QFETCH(QByteArray, session);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, chosen);
        const QMap<QByteArray, QByteArray> environment{{"XDG_CURRENT_DESKTOP", desktop},
                                                       {"XDG_SESSION_DESKTOP", session},
                                                       {"DISPLAY", display},
                                                       {"QT_QPA_PLATFORM", platform},
                                                       {"WAYLAND_DISPLAY", "wayland-0"}};
        const char* argv[] = {"canterly", argument.constData(), "wayland"};
        const int argc = argument.isEmpty() ? 1 : 3;
        QCOMPARE(platformForDesktop([&](const char* name) { return environment.value(name); }, argc,
                                    argv),
                 chosen);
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

QTEST_GUILESS_MAIN(DesktopPlatformTest)
#include "desktopplatform_test.moc"
