// The palette follows the desktop's dark or light preference, through a settings portal on a
// private session bus (a stand-in served by this test) or, without one, GNOME's setting.
#include "desktop/colorscheme.h"
#include "tests/support/scriptedrandom.h"
#include "windows/betform.h"
#include "windows/gamewindows.h"
#include "windows/racewindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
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
    // Whether the portal knows the setting at all, and its value (a uint32 from a sound portal).
    bool knowsColorScheme = true;
    QVariant colorScheme = 0u;
    int reads = 0;     // of the colour scheme
    QVariant contrast; // none: a portal that does not know the setting

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        if (key == QLatin1String("color-scheme"))
            ++reads;
        if (key == QLatin1String("contrast") && contrast.isValid())
            return QDBusVariant(QVariant::fromValue(QDBusVariant(contrast)));
        if (!knowsColorScheme || nameSpace != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }
};

// The WCAG contrast between two colours, 1 to 21.
double contrastOf(const QColor& one, const QColor& other)
{
    const auto luminance = [](const QColor& color) {
        const auto channel = [](double c) {
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
               0.0722 * channel(color.blueF());
    };
    const double a = luminance(one);
    const double b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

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

    void changeSetting(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, portalInterface,
                                                         QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(portalBus.send(signal));
    }

    // A gsettings of this test's own: a shell script with this body.
    QString fakeGSettings(const QByteArray& body)
    {
        const QString path = config.filePath(QStringLiteral("gsettings"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write("#!/bin/sh\n" + body + '\n');
        file.setPermissions(file.permissions() | QFile::ExeOwner);
        return path;
    }

    // GNOME's setting as gsettings reads it from a key file of this test's own.
    void setGnomeSetting(const char* value, const char* highContrast = "")
    {
        QFile file(config.filePath(QStringLiteral("glib-2.0/settings/keyfile")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[org/gnome/desktop/interface]\n");
        if (*value != 0)
            file.write(QByteArray("color-scheme=") + value + '\n');
        if (*highContrast != 0)
            file.write(QByteArray("[org/gnome/desktop/a11y/interface]\nhigh-contrast=") +
                       highContrast + '\n');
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
        portal.colorScheme = 0u;
        portal.reads = 0;
        portal.contrast = QVariant();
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
        portal.colorScheme = QVariant::fromValue(portalValue);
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
        portal.colorScheme = 2u;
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
        changeSetting(appearance, colorScheme, 1u);
        QTRY_COMPARE(applied.size(), 2);
        QCOMPARE(follower.scheme(), ColorScheme::Dark);
        // Every window and control takes it, the race window and the stake box among them.
        QVERIFY(isDark(windows.betForm().palette()));
        QVERIFY(isDark(windows.raceWindow().palette()));
        QVERIFY(isDark(windows.betForm().controls().OutOf->palette()));

        // Another setting of the portal changes nothing.
        changeSetting(QStringLiteral("org.gnome.desktop.interface"), colorScheme, 2u);
        changeSetting(appearance, QStringLiteral("accent-color"), 2u);
        changeSetting(appearance, colorScheme, 0u);
        QTRY_COMPARE(applied.size(), 3);
        QCOMPARE(follower.scheme(), ColorScheme::NoPreference);
        QCOMPARE(QApplication::palette(), theme);

        changeSetting(appearance, colorScheme, 2u);
        QTRY_COMPARE(applied.size(), 4);
        QCOMPARE(QApplication::palette(), QApplication::style()->standardPalette());
    }

    // The portal's colour scheme is a uint32 of 0, 1 or 2; anything else is read as though the
    // portal had no such setting, answered or sent as a change.
    void aPortalValueOfTheWrongTypeOrOutOfRangeIsAbsent_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("int64 that wraps round to 1") << QVariant(qlonglong(-4294967295LL));
        QTest::newRow("string \"1\"") << QVariant(QStringLiteral("1"));
        QTest::newRow("int32 1") << QVariant(int{1});
        QTest::newRow("double 1") << QVariant(1.0);
        QTest::newRow("boolean true") << QVariant(true);
        QTest::newRow("uint32 out of range") << QVariant(uint{4294967295U});
        QTest::newRow("uint32 3") << QVariant(uint{3});
    }

    void aPortalValueOfTheWrongTypeOrOutOfRangeIsAbsent()
    {
        QFETCH(QVariant, value);
        // Answered to the question: GNOME's setting is read instead.
        portal.colorScheme = value;
        servePortal(true);
        setGnomeSetting("'prefer-light'");
        {
            DesktopColorScheme follower;
            QSignalSpy applied(&follower, &DesktopColorScheme::applied);
            follower.start();
            QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, 10000);
            QCOMPARE(follower.scheme(), ColorScheme::Light);
        }

        // Sent as a change: ignored, so that only the sound change after it is applied.
        portal.colorScheme = 2u;
        DesktopColorScheme follower;
        QSignalSpy applied(&follower, &DesktopColorScheme::applied);
        follower.start();
        QTRY_COMPARE(applied.size(), 1);
        const QString appearance = QStringLiteral("org.freedesktop.appearance");
        const QString colorScheme = QStringLiteral("color-scheme");
        changeSetting(appearance, colorScheme, value);
        changeSetting(appearance, colorScheme, 0u);
        QTRY_COMPARE(applied.size(), 2);
        QCOMPARE(applied.at(1).at(0).value<ColorScheme>(), ColorScheme::NoPreference);
    }

    // A gsettings that floods its output, or never ends, is stopped and its answer taken as
    // none: the game neither runs out of memory nor waits for it.
    void aHelperThatFloodsOrNeverEndsIsCutOff_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("writes for ever") << QByteArray("exec yes \"'prefer-dark'\"");
        QTest::newRow("never ends") << QByteArray("exec sleep 600");
        QTest::newRow("answers, then never ends")
            << QByteArray("echo \"'prefer-dark'\"; exec sleep 600");
    }

    void aHelperThatFloodsOrNeverEndsIsCutOff()
    {
        QFETCH(QByteArray, script);
        const QString gsettings = fakeGSettings(script);
        QVERIFY(!gsettings.isEmpty());
        DesktopColorScheme follower(QDBusConnection(QStringLiteral("none")), gsettings);
        QSignalSpy applied(&follower, &DesktopColorScheme::applied);
        follower.start();
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, 30000);
        QCOMPARE(follower.scheme(), ColorScheme::NoPreference);
    }

    // High contrast where the portal's contrast or, without it, GNOME's key asks for it; in
    // black and white, white on black where dark is preferred, every text at 21:1.
    void highContrastFollowsTheDesktop_data()
    {
        QTest::addColumn<int>("desktop");             // a Desktop
        QTest::addColumn<QVariant>("portalContrast"); // none: the portal lacks the setting
        QTest::addColumn<QByteArray>("gnomeValue");
        QTest::addColumn<bool>("highContrast");
        QTest::newRow("portal asks for it")
            << int{portalKnowsIt} << QVariant(1u) << QByteArray("false") << true;
        QTest::newRow("portal asks for none, over GNOME's key")
            << int{portalKnowsIt} << QVariant(0u) << QByteArray("true") << false;
        QTest::newRow("portal's value of the wrong type: GNOME's key")
            << int{portalKnowsIt} << QVariant(QStringLiteral("1")) << QByteArray("false") << false;
        QTest::newRow("portal without the setting: GNOME's key")
            << int{portalKnowsIt} << QVariant() << QByteArray("true") << true;
        QTest::newRow("no session bus: GNOME's key")
            << int{noBus} << QVariant() << QByteArray("true") << true;
        QTest::newRow("no session bus: GNOME's key off")
            << int{noBus} << QVariant() << QByteArray("false") << false;
    }

    void highContrastFollowsTheDesktop()
    {
        QFETCH(int, desktop);
        QFETCH(QVariant, portalContrast);
        QFETCH(QByteArray, gnomeValue);
        QFETCH(bool, highContrast);
        portal.contrast = portalContrast;
        if (desktop != noBus)
            servePortal(true);
        setGnomeSetting("'prefer-dark'", gnomeValue.constData());
        portal.colorScheme = 1u;

        DesktopColorScheme follower(desktop == noBus ? QDBusConnection(QStringLiteral("none"))
                                                     : QDBusConnection::sessionBus());
        QSignalSpy applied(&follower, &DesktopColorScheme::applied);
        follower.start();
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, 10000);
        QCOMPARE(follower.highContrast(), highContrast);
        QCOMPARE(follower.scheme(), ColorScheme::Dark);
        const QPalette palette = QApplication::palette();
        QCOMPARE(palette, paletteFor(ColorScheme::Dark, theme, highContrast));
        if (!highContrast)
            return;
        QCOMPARE(palette.color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(palette.color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(palette.color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(palette.color(QPalette::Text), QColor(Qt::white));
        const QPalette light = paletteFor(ColorScheme::Light, theme, true);
        QCOMPARE(light.color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(light.color(QPalette::ButtonText), QColor(Qt::black));
    }

    void highContrastChangesWithThePortalWhileRunning()
    {
        portal.contrast = 0u;
        portal.colorScheme = 2u;
        servePortal(true);
        DesktopColorScheme follower;
        QSignalSpy applied(&follower, &DesktopColorScheme::applied);
        follower.start();
        QTRY_COMPARE(applied.size(), 1);
        QVERIFY(!follower.highContrast());
        const QString appearance = QStringLiteral("org.freedesktop.appearance");
        changeSetting(appearance, QStringLiteral("contrast"), QStringLiteral("1")); // ignored
        changeSetting(appearance, QStringLiteral("contrast"), 1u);
        QTRY_COMPARE(applied.size(), 2);
        QVERIFY(follower.highContrast());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::white));
        changeSetting(appearance, QStringLiteral("contrast"), 0u);
        QTRY_COMPARE(applied.size(), 3);
        QCOMPARE(QApplication::palette(), QApplication::style()->standardPalette());
    }

    // In high contrast the focus frame stands out from the window at 3:1 or more, light and
    // dark: measured on the pixels that the focus adds around a horse's box as it is drawn.
    void theFocusFrameStandsOutInHighContrast_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::newRow("light") << static_cast<int>(ColorScheme::Light);
        QTest::newRow("dark") << static_cast<int>(ColorScheme::Dark);
    }

    void theFocusFrameStandsOutInHighContrast()
    {
        QFETCH(int, scheme);
        const QPalette palette = paletteFor(static_cast<ColorScheme>(scheme), theme, true);
        QApplication::setPalette(palette);
        testing::ScriptedRandom random;
        random.addOdds(4, 6);
        GameWindows windows(random);
        BetForm& form = windows.betForm();
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.setAttribute(Qt::WA_KeyboardFocusChange); // as after a key
        QCheckBox* box = form.horseBox(1);
        form.controls().bet->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!box->hasFocus());
        // The frame is drawn around the box, so the window is grabbed a margin beyond it.
        const QRect around =
            QRect(box->mapTo(&form, QPoint(0, 0)), box->size()).adjusted(-8, -8, 8, 8);
        const QImage without = form.grab(around).toImage().convertToFormat(QImage::Format_RGB32);
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        const QImage with = form.grab(around).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(with.size(), without.size());

        // The focus frame: the pixels that the focus changes, of which those at 3:1 or more
        // against the window must draw at least a line along the box.
        const QColor window = palette.color(QPalette::Window);
        int changed = 0;
        int standingOut = 0;
        double strongest = 1;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                if (with.pixel(x, y) == without.pixel(x, y))
                    continue;
                ++changed;
                const double contrast = contrastOf(QColor(with.pixel(x, y)), window);
                strongest = std::max(strongest, contrast);
                standingOut += contrast >= 3;
            }
        qInfo("%d pixels changed by the focus, %d of them at 3:1 or more against %s; the "
              "strongest %.2f:1",
              changed, standingOut, qPrintable(window.name()), strongest);
        QVERIFY2(changed > 0, "the focus draws nothing");
        QVERIFY(standingOut >= with.width() / box->devicePixelRatio());
        QApplication::setPalette(theme);
    }

    void theHorsePicturesKeepTheirColoursInTheDark()
    {
        portal.colorScheme = 2u;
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
                      1u);
        QTRY_COMPARE(applied.size(), 2);
        QVERIFY(isDark(race.palette()));
        QCOMPARE(horse->grab(QRect(QPoint(0, 0), picture)).toImage(), light);
    }

    void nothingIsAskedBeforeTheWindowsFirstFrame()
    {
        portal.colorScheme = 1u;
        servePortal(true);
        testing::ScriptedRandom random;
        random.addOdds(4, 6);
        GameWindows windows(random);
        BetForm& form = windows.betForm();
        form.hide();
        DesktopColorScheme follower;
        QSignalSpy applied(&follower, &DesktopColorScheme::applied);
        follower.startAfterFirstFrame(&form);
        QTest::qWait(200); // what must not happen has no moment to wait for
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
