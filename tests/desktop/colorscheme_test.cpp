// The palette follows the desktop's dark or light preference, through a settings portal on a
// private session bus (a stand-in served by this test) or, without one, GNOME's setting.
#include "betform.h"
#include "colorscheme.h"
#include "gamewindows.h"
#include "racewindow.h"
#include "scriptedrandom.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace canterly;

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");

// What the desktop offers: a portal that knows the colour scheme, one that does not (an older
// backend), or no session bus at all. (A session bus without the portal would start the real
// one, which D-Bus activates.)
enum Desktop : int { portalKnowsIt, portalLacksIt, noBus };

// The settings portal as xdg-desktop-portal serves it: Read answers the setting wrapped in one
// more variant, an unknown setting is an error, and changes come as SettingChanged.
class FakePortal final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Whether the portal knows the setting at all, and its value.
    bool knowsColorScheme = true;
    uint colorScheme = 0;
    int reads = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        ++reads;
        if (!knowsColorScheme || nameSpace != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }
};

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 100 &&
           palette.color(QPalette::WindowText).lightness() > 200;
}

} // namespace

class ColorSchemeTest : public QObject
{
    Q_OBJECT

private:
    QPalette theme; // the palette the application started with
    QDBusConnection portalBus{QStringLiteral("none")};
    FakePortal portal;
    bool served = false;
    QTemporaryDir config;

    void servePortal(bool serve)
    {
        if (serve == served)
            return;
        served = serve;
        if (serve) {
            QVERIFY(portalBus.registerObject(portalPath, &portal, QDBusConnection::ExportAllSlots));
            QVERIFY(portalBus.registerService(portalService));
        } else {
            QVERIFY(portalBus.unregisterService(portalService));
            portalBus.unregisterObject(portalPath);
        }
    }

    void changeSetting(const QString& nameSpace, const QString& key, uint value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, portalInterface,
                                                         QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(portalBus.send(signal));
    }

    // GNOME's setting as gsettings reads it from a key file of this test's own.
    void setGnomeSetting(const char* value)
    {
        QFile file(config.filePath(QStringLiteral("glib-2.0/settings/keyfile")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[org/gnome/desktop/interface]\n");
        if (*value != 0)
            file.write(QByteArray("color-scheme=") + value + '\n');
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus (run inside tests/support/player.py session)");
        theme = QApplication::palette();
        portalBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QVERIFY(portalBus.isConnected());
        QVERIFY(config.isValid());
        QVERIFY(QDir(config.path()).mkpath(QStringLiteral("glib-2.0/settings")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("GSETTINGS_BACKEND", "keyfile");
    }

    void init()
    {
        QApplication::setPalette(theme);
        portal.knowsColorScheme = true;
        portal.colorScheme = 0;
        portal.reads = 0;
    }

    void cleanup() { servePortal(false); }

    void theDarkPaletteKeepsTextsReadable()
    {
        const QPalette dark = paletteFor(ColorScheme::Dark, theme);
        QVERIFY(isDark(dark));
        QVERIFY(!isDark(paletteFor(ColorScheme::Light, theme)));
        const auto luminance = [](const QColor& color) {
            const auto channel = [](double c) {
                return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
                   0.0722 * channel(color.blueF());
        };
        const auto contrast = [&](QPalette::ColorRole text, QPalette::ColorRole back) {
            const double a = luminance(dark.color(text));
            const double b = luminance(dark.color(back));
            return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        };
        QVERIFY(contrast(QPalette::WindowText, QPalette::Window) >= 8.5);
        QVERIFY(contrast(QPalette::Text, QPalette::Base) >= 8.5);
        QVERIFY(contrast(QPalette::ButtonText, QPalette::Button) >= 8.5);
        QVERIFY(contrast(QPalette::HighlightedText, QPalette::Highlight) >= 4.5);
    }

    void thePaletteFollowsWhatTheDesktopPrefers_data()
    {
        QTest::addColumn<int>("desktop"); // a Desktop
        QTest::addColumn<uint>("portalValue");
        QTest::addColumn<QByteArray>("gnomeValue");
        QTest::addColumn<int>("scheme");
        const auto dark = static_cast<int>(ColorScheme::Dark);
        const auto light = static_cast<int>(ColorScheme::Light);
        const auto none = static_cast<int>(ColorScheme::NoPreference);
        // The portal's word wins over GNOME's setting; "no preference" leaves the theme's.
        QTest::newRow("portal prefers dark")
            << int{portalKnowsIt} << 1u << QByteArray("'prefer-light'") << dark;
        QTest::newRow("portal prefers light")
            << int{portalKnowsIt} << 2u << QByteArray("'prefer-dark'") << light;
        QTest::newRow("portal has no preference")
            << int{portalKnowsIt} << 0u << QByteArray("'prefer-dark'") << none;
        QTest::newRow("portal without the setting, GNOME prefers dark")
            << int{portalLacksIt} << 0u << QByteArray("'prefer-dark'") << dark;
        QTest::newRow("no session bus, GNOME prefers dark")
            << int{noBus} << 0u << QByteArray("'prefer-dark'") << dark;
        QTest::newRow("no session bus, GNOME prefers light")
            << int{noBus} << 0u << QByteArray("'prefer-light'") << light;
        QTest::newRow("no session bus, GNOME's default")
            << int{noBus} << 0u << QByteArray("'default'") << none;
        QTest::newRow("no session bus, GNOME's setting unset")
            << int{noBus} << 0u << QByteArray() << none;
    }

    void thePaletteFollowsWhatTheDesktopPrefers()
    {
        QFETCH(int, desktop);
        QFETCH(uint, portalValue);
        QFETCH(QByteArray, gnomeValue);
        QFETCH(int, scheme);
        portal.knowsColorScheme = desktop == portalKnowsIt;
        portal.colorScheme = portalValue;
        if (desktop != noBus)
            servePortal(true);
        setGnomeSetting(gnomeValue.constData());

        DesktopColorScheme follower(desktop == noBus ? QDBusConnection(QStringLiteral("none"))
                                                     : QDBusConnection::sessionBus());
        QSignalSpy applied(&follower, &DesktopColorScheme::applied);
        follower.start();
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, 10000);
        QCOMPARE(static_cast<int>(follower.scheme()), scheme);
        QCOMPARE(QApplication::palette(), paletteFor(static_cast<ColorScheme>(scheme), theme));
    }

    void withNeitherPortalNorGnomeTheThemesPaletteStays()
    {
        DesktopColorScheme follower(QDBusConnection(QStringLiteral("none")), QString());
        QSignalSpy applied(&follower, &DesktopColorScheme::applied);
        follower.start();
        QTRY_COMPARE(applied.size(), 1);
        QCOMPARE(follower.scheme(), ColorScheme::NoPreference);
        QCOMPARE(QApplication::palette(), theme);
    }

    void thePaletteChangesWithThePortalsSettingWhileRunning()
    {
        portal.colorScheme = 2;
        servePortal(true);
        testing::ScriptedRandom random;
        random.addOdds(4, 6);
        GameWindows windows(random);
        DesktopColorScheme follower;
        QSignalSpy applied(&follower, &DesktopColorScheme::applied);
        follower.start();
        QTRY_COMPARE(applied.size(), 1);
        QVERIFY(!isDark(windows.betForm().palette()));

        const QString appearance = QStringLiteral("org.freedesktop.appearance");
        const QString colorScheme = QStringLiteral("color-scheme");
        changeSetting(appearance, colorScheme, 1);
        QTRY_COMPARE(applied.size(), 2);
        QCOMPARE(follower.scheme(), ColorScheme::Dark);
        // Every window and control takes it, the race window and the stake box among them.
        QVERIFY(isDark(windows.betForm().palette()));
        QVERIFY(isDark(windows.raceWindow().palette()));
        QVERIFY(isDark(windows.betForm().controls().OutOf->palette()));

        // Another setting of the portal changes nothing.
        changeSetting(QStringLiteral("org.gnome.desktop.interface"), colorScheme, 2);
        changeSetting(appearance, QStringLiteral("accent-color"), 2);
        changeSetting(appearance, colorScheme, 0);
        QTRY_COMPARE(applied.size(), 3);
        QCOMPARE(follower.scheme(), ColorScheme::NoPreference);
        QCOMPARE(QApplication::palette(), theme);

        changeSetting(appearance, colorScheme, 2);
        QTRY_COMPARE(applied.size(), 4);
        QCOMPARE(QApplication::palette(), QApplication::style()->standardPalette());
    }

    void theHorsePicturesKeepTheirColoursInTheDark()
    {
        portal.colorScheme = 2;
        servePortal(true);
        testing::ScriptedRandom random;
        random.addOdds(4, 6);
        GameWindows windows(random);
        RaceWindow& race = windows.raceWindow();
        race.show();
        QVERIFY(QTest::qWaitForWindowExposed(&race));
        QLabel* horse = race.horse(1);
        const QSize picture = horse->pixmap().deviceIndependentSize().toSize();
        const QImage light = horse->grab(QRect(QPoint(0, 0), picture)).toImage();

        DesktopColorScheme follower;
        QSignalSpy applied(&follower, &DesktopColorScheme::applied);
        follower.start();
        QTRY_COMPARE(applied.size(), 1);
        changeSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                      1);
        QTRY_COMPARE(applied.size(), 2);
        QVERIFY(isDark(race.palette()));
        QCOMPARE(horse->grab(QRect(QPoint(0, 0), picture)).toImage(), light);
    }

    void nothingIsAskedBeforeTheWindowsFirstFrame()
    {
        portal.colorScheme = 1;
        servePortal(true);
        testing::ScriptedRandom random;
        random.addOdds(4, 6);
        GameWindows windows(random);
        BetForm& form = windows.betForm();
        form.hide();
        DesktopColorScheme follower;
        QSignalSpy applied(&follower, &DesktopColorScheme::applied);
        follower.startAfterFirstFrame(&form);
        QTest::qWait(200);
        QCOMPARE(portal.reads, 0);
        QCOMPARE(applied.size(), 0);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(applied.size(), 1);
        QCOMPARE(portal.reads, 1);
        QCOMPARE(follower.scheme(), ColorScheme::Dark);
    }
};

QTEST_MAIN(ColorSchemeTest)
#include "colorscheme_test.moc"
