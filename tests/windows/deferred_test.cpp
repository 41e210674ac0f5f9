// The race window is made when first needed instead of at the start. Made then, it is the same
// window as one made at the start: place, size, scale, menus, keys, controls, what they show and
// what they tell an assistive technology, on each screen this runs on; and its timer ticks the
// rules from the start all the same.

#include "tests/support/scriptedrandom.h"
#include "windows/betform.h"
#include "windows/gamewindows.h"
#include "windows/racewindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace canterly;
using canterly::testing::ScriptedRandom;

namespace {

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

QString description(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
}

// The texts of the labels that a screen reader says in place of the control's name.
QString labelledBy(QWidget* widget)
{
    QStringList names;
    for (const auto& label :
         QAccessible::queryAccessibleInterface(widget)->relations(QAccessible::Label))
        names << label.first->text(QAccessible::Name);
    return names.join(QStringLiteral(" + "));
}

// Everything about the race window that a player or an assistive technology meets.
QStringList portrait(RaceWindow& race)
{
    QStringList lines;
    lines << QStringLiteral("window %1 '%2' %3 frame %4 minimum %5x%6 visible %7 active %8")
                 .arg(race.objectName(), race.windowTitle(), rectText(race.geometry()),
                      rectText(race.frameGeometry()))
                 .arg(race.minimumWidth())
                 .arg(race.minimumHeight())
                 .arg(race.isVisible())
                 .arg(race.isActiveWindow());
    lines << QStringLiteral("twips a pixel %1, icon sizes %2, focus %3")
                 .arg(race.scale().twipsPerPixel())
                 .arg(race.windowIcon().availableSizes().size())
                 .arg(race.focusWidget() ? race.focusWidget()->objectName() : QString());
    lines << QStringLiteral("menu bar ") + rectText(race.menuBar()->geometry());
    for (QAction* menuAction : race.menuBar()->actions()) {
        lines << QStringLiteral("menu '%1' %2").arg(menuAction->text(), menuAction->objectName());
        for (QAction* item : menuAction->menu()->actions())
            lines << QStringLiteral("  item '%1' %2 keys '%3' enabled %4")
                         .arg(item->text(), item->objectName(),
                              QKeySequence::listToString(item->shortcuts()))
                         .arg(item->isEnabled());
    }
    for (QWidget* widget : race.centralWidget()->findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->pixmap().isNull() ? label->text()
                                            : QStringLiteral("picture %1x%2 at %3")
                                                  .arg(label->pixmap().width())
                                                  .arg(label->pixmap().height())
                                                  .arg(label->pixmap().devicePixelRatio());
        else if (auto* box = qobject_cast<QLineEdit*>(widget))
            text = box->text();
        lines << QStringLiteral(
                     "control %1 %2 '%3' shown %4 font %5 name '%6' description '%7' label '%8'")
                     .arg(widget->objectName(), rectText(widget->geometry()), text)
                     .arg(widget->isVisibleTo(&race))
                     .arg(widget->font().toString(), widget->accessibleName(), description(widget),
                          labelledBy(widget));
    }
    return lines;
}

// The race window's timer while it belongs to no window yet.
QTimer* raceTimerBeforeTheWindow(GameWindows& windows)
{
    return windows.findChild<QTimer*>(QStringLiteral("Timer1"), Qt::FindDirectChildrenOnly);
}

// A game played up to a bet on horse 1, with the timers' ticks run by hand in the given order
// ('b' the betting window's, 'r' the race window's) before the bet, the race window made at the
// start when atStart, else by the bet; then the race window as the bet left it.
QStringList raceAfterBet(bool atStart, const QString& ticks, bool assistiveTechnology)
{
    ScriptedRandom random;
    random.addOdds(4, 7);
    GameWindows windows(random);
    QAccessible::setActive(assistiveTechnology);
    windows.betForm().timer()->stop();
    if (atStart)
        windows.raceWindow().timer()->stop();
    else
        raceTimerBeforeTheWindow(windows)->stop();
    for (QChar tick : ticks) {
        if (tick == QLatin1Char('b'))
            windows.betTimerTick();
        else
            windows.raceTimerTick();
    }
    windows.betForm().horseBox(1)->setChecked(true);
    RaceWindow& race = windows.raceWindow();
    race.timer()->stop();
    windows.betForm().timer()->stop();
    QTest::qWait(0); // delivers what showing the race window posted; no time passes
    QStringList lines = portrait(race);
    lines << QStringLiteral("race timer %1 ms").arg(race.timer()->interval())
          << QString::fromStdString(windows.game().state().Racing);
    QAccessible::setActive(false);
    return lines;
}

} // namespace

class DeferredTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The race window's timer ticks from the start, as the window's own did when it was made
    // then: the odds drawn, it refreshes the odds line and sleeps, all before the window is
    // made; the window made then takes it over and shows the line.
    void theStartMakesOnlyTheBettingWindowAndTheRaceTimer()
    {
        ScriptedRandom random;
        random.addOdds(3, 10);
        GameWindows windows(random);
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<RaceWindow*>(window), "a race window was made at the start");
        QVERIFY(windows.betForm().isVisible());
        QTimer* timer = raceTimerBeforeTheWindow(windows);
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 100);
        QTRY_COMPARE(windows.game().state().Odds, std::string("10:3"));
        QTRY_VERIFY2(!timer->isActive(), "the lines are refreshed: the race timer sleeps");
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<RaceWindow*>(window), "the ticks made the race window");

        RaceWindow& race = windows.raceWindow();
        QCOMPARE(race.timer(), timer);
        QCOMPARE(timer->parent(), &race);
        QVERIFY(!race.isVisible());
        QCOMPARE(race.controls().Odds->text(), QStringLiteral("10:3"));
        QVERIFY2(!raceTimerBeforeTheWindow(windows), "the window took its timer over");
    }

    void theRaceWindowMadeForTheBetIsTheOneMadeAtTheStart_data()
    {
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<bool>("assistiveTechnology");
        for (bool active : {false, true}) {
            const char* at = active ? "an assistive technology" : "no assistive technology";
            QTest::addRow("a bet before any tick, %s", at) << QString() << active;
            QTest::addRow("a bet on odds drawn, %s", at) << QStringLiteral("b") << active;
            QTest::addRow("a bet after the odds line, %s", at) << QStringLiteral("br") << active;
            QTest::addRow("ticks before and after the odds, %s", at)
                << QStringLiteral("rbrr") << active;
        }
    }
    void theRaceWindowMadeForTheBetIsTheOneMadeAtTheStart()
    {
        QFETCH(QString, ticks);
        QFETCH(bool, assistiveTechnology);
        const QStringList atStart = raceAfterBet(true, ticks, assistiveTechnology);
        const QStringList forTheBet = raceAfterBet(false, ticks, assistiveTechnology);
        QCOMPARE(forTheBet, atStart);
        QVERIFY(atStart.first().contains(QLatin1String("visible 1")));
        QCOMPARE(atStart.last(), QStringLiteral("Racing"));
        // The score and both horses tell the race's start, or nothing without an assistive
        // technology.
        const QStringList told =
            forTheBet.filter(QStringLiteral("label 'Racing. Your bet: 10 on Horse 1, odds"));
        QCOMPARE(told.size(), assistiveTechnology ? 3 : 0);
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    DeferredTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "deferred_test.moc"
