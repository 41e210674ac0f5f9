// The windows on several screens, and on screens that change while the game runs. The offscreen
// platform starts with one screen; each case sets the screens it needs through the platform's
// own configuration call, as a desktop adds, removes or resizes monitors.

#include "layout/layout.h"
#include "layout/windowsize.h"
#include "tests/support/openwindows.h"
#include "tests/support/scriptedrandom.h"
#include "tests/support/windowsfixture.h"
#include "windows/aboutwindow.h"
#include "windows/application.h"
#include "windows/betform.h"
#include "windows/gamewindows.h"
#include "windows/racewindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <qpa/qplatformnativeinterface.h>

using namespace canterly;

namespace {

// One monitor as the cases describe it. The name is its identity: two entries with one name, such
// as large and shrunk, are the same monitor before and after a change, not two monitors.
struct Screen
{
    const char* name;
    // In device pixels. Qt reports the width divided by the scale, so 1366 pixels at 192 dots per
    // inch come out as 683.
    int x, y, width, height;
    int dotsPerInch = 96; // 192 is a screen at twice the usual scale
};
using Screens = QList<Screen>;

QJsonObject toJson(const Screen& screen)
{
    // The two dpi values work as a pair: 192 over the base of 96 makes a scale of 2, and 96 over
    // 96 leaves it at 1.
    return {{QStringLiteral("name"), QString::fromUtf8(screen.name)},
            {QStringLiteral("x"), screen.x},
            {QStringLiteral("y"), screen.y},
            {QStringLiteral("width"), screen.width},
            {QStringLiteral("height"), screen.height},
            {QStringLiteral("logicalDpi"), screen.dotsPerInch},
            {QStringLiteral("logicalBaseDpi"), 96}};
}

// The offscreen platform's configuration call; it takes the platform's native interface.
using SetConfiguration = void (*)(const QJsonObject&, QPlatformNativeInterface*);
using Configuration = QJsonObject (*)(QPlatformNativeInterface*);

// Makes these the screens, the first of them the primary one, as a desktop would: the new
// screens come before the old ones go, so that there is always a screen.
void setScreens(const Screens& screens)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    // The platform hands its functions out as untyped pointers, so the casts have to name their
    // exact signatures.
    const auto set = reinterpret_cast<SetConfiguration>(
        native->nativeResourceForIntegration("setConfiguration"));
    const auto current =
        reinterpret_cast<Configuration>(native->nativeResourceForIntegration("configuration"));
    // A failed QVERIFY leaves only this function. The calling case goes on, with whatever screens
    // there are.
    QVERIFY(set && current);
    const QString key = QStringLiteral("screens");
    QJsonArray wanted;
    for (const Screen& screen : screens)
        wanted.append(toJson(screen));
    // With a-primary and b-small present and only a-primary wanted, the first call passes both and
    // the second a-primary alone. An old screen whose name is wanted again is not appended, so its
    // new geometry replaces the old one.
    QJsonArray both = wanted;
    for (const QJsonValue old : current(native)[key].toArray())
        if (std::none_of(screens.begin(), screens.end(), [&old](const Screen& screen) {
                return old[QStringLiteral("name")].toString() == QString::fromUtf8(screen.name);
            }))
            both.append(old);
    set({{key, both}}, native);
    set({{key, wanted}}, native);
    // The QTRY macros process events while they wait, which gives the change time to arrive. The
    // list must not be empty, because its first entry is compared with the primary screen.
    QTRY_COMPARE(QGuiApplication::screens().size(), screens.size());
    QTRY_COMPARE(QGuiApplication::primaryScreen()->name(), QString::fromUtf8(screens[0].name));
    // From large to shrunk neither the number of screens nor the primary's name changes, so only
    // the width tells that the resize has arrived.
    for (const Screen& screen : screens)
        for (QScreen* shown : QGuiApplication::screens())
            if (shown->name() == QString::fromUtf8(screen.name))
                QTRY_COMPARE(shown->size().width(),
                             screen.width * 96 / screen.dotsPerInch); // in logical pixels
}

const Screen primary1920{"a-primary", 640, 0, 1920, 1080};
const Screen small640{"b-small", 0, 0, 640, 480};
// A laptop panel of 1366 x 768 device pixels at twice the usual scale, beside a 1x primary.
const Screen primaryBesidePanel{"a-primary", 1366, 0, 1920, 1080};
const Screen panelAt2x{"b-panel", 0, 0, 1366, 768, 192};
const Screen large{"a-large", 0, 0, 1920, 1200};
const Screen shrunk{"a-large", 0, 0, 640, 480}; // the same screen after xrandr -s 640x480
// Smaller than any the windows are made for: even the race window's result row needs smaller
// text to be in view.
const Screen tiny{"a-large", 0, 0, 320, 240};

// One window together with what its fit is checked against. It holds references and plain
// pointers, so build it anew from the current windows and do not keep it longer than they live.
struct Window
{
    const layout::Window& layout;
    QWidget* window;
    // The widget that must have the layout's size. In the race window that is the central widget,
    // as the menu bar takes height of its own; the other windows are their own client.
    QWidget* client;
    const LayoutScale& twips;
    int menuBarHeight;
};

} // namespace

class ScreensTest : public QObject, private testing::WindowsFixture
{
    Q_OBJECT

private:
    // Left drops the row in which small640 appears at the origin. Windows already open stay on the
    // primary there, but one made afterwards opens on the screen at the origin, so a single screen
    // name could not describe both.
    enum class AScreenComes { Included, Left };
    // The screen changes that the windows are fitted again after: before, after, and the
    // screen they then stand on.
    static void addScreenChanges(AScreenComes aScreenComes)
    {
        QTest::addColumn<Screens>("before");
        QTest::addColumn<Screens>("after");
        QTest::addColumn<QString>("standOn");
        QTest::newRow("the screen shrinks to 640x480")
            << Screens{large} << Screens{shrunk} << QString::fromUtf8(large.name);
        QTest::newRow("the screen grows back")
            << Screens{shrunk} << Screens{large} << QString::fromUtf8(large.name);
        QTest::newRow("the screen they stand on goes away")
            << Screens{primary1920, small640} << Screens{primary1920}
            << QString::fromUtf8(primary1920.name);
        if (aScreenComes == AScreenComes::Included)
            QTest::newRow("a screen comes beside them")
                << Screens{primary1920} << Screens{primary1920, small640}
                << QString::fromUtf8(primary1920.name);
        // The device pixels stay the same while the logical size halves, from 1920x1080 to
        // 960x540.
        QTest::newRow("their screen's scale doubles")
            << Screens{primary1920} << Screens{{"a-primary", 640, 0, 1920, 1080, 192}}
            << QString::fromUtf8(primary1920.name);
    }

    Window betWindow()
    {
        BetForm& bet = windows->betForm();
        return {layout::bet::window, &bet, &bet, bet.scale(), 0};
    }
    QList<Window> allWindows()
    {
        AboutWindow& about = *windows->aboutWindow();
        return {{layout::race::window, &race(),
                 race().findChild<QWidget*>(QStringLiteral("client")), race().scale(),
                 race().menuBarHeight()},
                betWindow(),
                {layout::about::window, &about, &about, about.scale(), 0}};
    }

    // Opens the windows during a race, the horses away from their start.
    void openDuringARace()
    {
        GameState racing;
        // Both places differ from the start at 240, so a fit that put the horses back to their
        // start would be noticed.
        racing.pHorse1 = 2400;
        racing.pHorse2 = 3600;
        windows = testing::openWindows(*random, racing);
        race().show();
        for (const Window& top : allWindows()) {
            top.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(top.window));
        }
    }

    // What is wrong with the windows' fit to the screen named, or nothing.
    QString misfit(const QString& screenName)
    {
        // The answer is text so that a failed comparison prints the reason. Only the first misfit
        // found is reported.
        if (QString wrong = misfitOf(allWindows(), screenName); !wrong.isEmpty())
            return wrong;
        // The horses stay where the race has them.
        const GameState& state = windows->game().state();
        for (const auto& [number, left] : {std::pair{1, state.pHorse1}, {2, state.pHorse2}})
            if (race().horse(number)->x() != race().scale().pixels(static_cast<int>(left)))
                return QStringLiteral("horse %1 is not where the race has it").arg(number);
        return {};
    }

    static QString misfitOf(const QList<Window>& tops, const QString& screenName)
    {
        for (const Window& top : tops) {
            const QString name = QString::fromUtf8(top.layout.name);
            const QRect frame = top.window->frameGeometry();
            const QScreen* screen = QGuiApplication::screenAt(frame.center());
            if (!screen || screen->name() != screenName)
                return name + QStringLiteral(" is not on ") + screenName;
            const QRect area = usableArea(screen);
            if (!area.contains(frame) &&
                (frame.width() <= area.width() || frame.height() <= area.height() ||
                 !area.contains(frame.topLeft())))
                return name + QStringLiteral(" lies outside the screen's usable area");
            const WindowExtras extras{windowFrame(top.window), top.menuBarHeight,
                                      top.client != top.window};
            const LayoutScale wanted =
                twipsForWindow(top.layout, area, extras, smallestPointSize(screen));
            if (top.twips.twipsPerPixel() != wanted.twipsPerPixel() ||
                top.twips.fontScale() != wanted.fontScale())
                return name + QStringLiteral(" has the scale %1 and font scale %2, not %3 and %4")
                                  .arg(top.twips.twipsPerPixel())
                                  .arg(top.twips.fontScale())
                                  .arg(wanted.twipsPerPixel())
                                  .arg(wanted.fontScale());
            if (top.client->size() != wanted.size(top.layout.width, top.layout.height))
                return name + QStringLiteral(" does not have its layout's size at its scale");
            if (top.client == top.window && top.window->minimumSize() != top.client->size())
                return name + QStringLiteral(" has another minimum than its layout's size");
            const QLabel* label = top.window->findChild<QLabel*>(QStringLiteral("Label3"));
            if (label->font().pointSizeF() != wanted.font(layout::Font::Default).pointSizeF())
                return name + QStringLiteral(" shows its text at another size than its scale's");
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase() { describeApplication(); }

    // Runs before every data row, so no row inherits the screens of the one before it.
    void init() { setScreens({large}); }
    void cleanup() { windows.reset(); }

    void eachWindowIsFittedToTheScreenItOpensOn_data()
    {
        QTest::addColumn<Screens>("screens");
        QTest::addColumn<QString>("opensOn");
        QTest::newRow("640x480 at the origin beside a 1920x1080 primary")
            << Screens{primary1920, small640} << QString::fromUtf8(small640.name);
        QTest::newRow("a 2x panel at the origin beside a 1x primary")
            << Screens{primaryBesidePanel, panelAt2x} << QString::fromUtf8(panelAt2x.name);
        QTest::newRow("no screen at the layout's place: the primary")
            << Screens{primary1920} << QString::fromUtf8(primary1920.name);
    }

    void eachWindowIsFittedToTheScreenItOpensOn()
    {
        QFETCH(Screens, screens);
        QFETCH(QString, opensOn);
        setScreens(screens);
        openDuringARace();
        // Compared at once, without waiting: a window has to fit as soon as it is open. After a
        // change of screens the other cases wait with QTRY_COMPARE.
        QCOMPARE(misfit(opensOn), QString());
    }

    void theWindowsAreFittedAgainWhenTheScreensChange_data()
    {
        addScreenChanges(AScreenComes::Included);
    }

    void theWindowsAreFittedAgainWhenTheScreensChange()
    {
        QFETCH(Screens, before);
        QFETCH(Screens, after);
        QFETCH(QString, standOn);
        setScreens(before);
        openDuringARace();
        setScreens(after);
        QTRY_COMPARE(misfit(standOn), QString());
    }

    // The race window is made when the bet needs it: made after the screens changed, it is
    // fitted to them as the betting window was fitted again.
    void aRaceWindowMadeAfterTheScreensChangedIsFittedToThem_data()
    {
        addScreenChanges(AScreenComes::Left);
    }
    void aRaceWindowMadeAfterTheScreensChangedIsFittedToThem()
    {
        QFETCH(Screens, before);
        QFETCH(Screens, after);
        QFETCH(QString, standOn);
        setScreens(before);
        // Queued before the windows are made, so that the odds are there when the betting window
        // asks for them.
        random->addOdds(10, 10);
        windows = std::make_unique<GameWindows>(*random);
        QVERIFY(QTest::qWaitForWindowExposed(&windows->betForm()));
        setScreens(after);
        QTRY_COMPARE(misfitOf({betWindow()}, standOn), QString());
        // Without this check the case could pass with a race window that was merely fitted again.
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<RaceWindow*>(window), "the race window was made early");
        random->addSpeeds(2, 10, 3, 10);
        // Ticking the box places the bet, which brings up the race window. Its speeds must be
        // queued before.
        windows->betForm().horseBox(1)->setChecked(true);
        // With the timer stopped, no tick can move the horses or settle the race while the windows
        // are compared.
        race().timer()->stop();
        QVERIFY(QTest::qWaitForWindowExposed(&race()));
        race().aboutAction()->trigger();
        // The accepted bet has hidden the betting window, and misfit() looks at all three.
        windows->betForm().show();
        for (const Window& top : allWindows())
            QVERIFY(QTest::qWaitForWindowExposed(top.window));
        QCOMPARE(misfit(standOn), QString());
    }

    void theDesktopsFontComesBackWhenTheScreenGrows()
    {
        setScreens({tiny});
        openDuringARace();
        QVERIFY(race().scale().fontScale() < 1);
        setScreens({large});
        QTRY_COMPARE(misfit(QString::fromUtf8(large.name)), QString());
        for (const Window& top : allWindows())
            QCOMPARE(top.twips.fontScale(), 1.0);
        // The pictures drawn anew at the new scale.
        QCOMPARE(race().horse(1)->pixmap().width(),
                 static_cast<int>(std::lround(109 * 15 / race().scale().twipsPerPixel())));
    }
};

// Q_OBJECT stands in a source file here, so the generated moc code has to be included after the
// class.
QTEST_MAIN(ScreensTest)
#include "screens_test.moc"
