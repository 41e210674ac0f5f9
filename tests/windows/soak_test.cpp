#include "betform.h"
#include "gamewindows.h"
#include "messageboxes.h"
#include "numbertext.h"
#include "racewindow.h"
#include "typing.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <random>

using namespace canterly;
using canterly::testing::eraseAndType;

namespace {

// Resident memory once the allocator has handed back what it keeps free, so that what is left is
// what the program holds.
long residentKilobytes()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

int qtObjects()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += 1 + static_cast<int>(widget->findChildren<QObject*>().size());
    return count;
}

} // namespace

class SoakTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The timers' handlers are driven directly, so a thousand races take seconds, not hours.
    void aThousandRacesThroughTheWindowsLeaveNoTrace()
    {
        ClockSeededRandom random;
        testing::MessageBoxes boxes(1);
        GameWindows windows(random);
        RaceWindow& race = windows.raceWindow();
        BetForm& bet = windows.betForm();
        race.timer()->stop();
        bet.timer()->stop();
        const GameState& state = windows.game().state();

        const QString stakes[] = {
            QStringLiteral("10"),     QStringLiteral("0"),     QStringLiteral("-5"),
            QStringLiteral("abc"),    QStringLiteral("12abc"), QString(),
            QStringLiteral("nan"),    QStringLiteral("1e308"), QStringLiteral("2.5"),
            QStringLiteral("-1e308"), QStringLiteral("99999")};
        std::mt19937 chooser(1222);
        long memoryAfterWarmUp = 0;
        int objectsAfterWarmUp = 0;
        const int races = qEnvironmentVariableIntValue("SOAK_RACES") > 0
                              ? qEnvironmentVariableIntValue("SOAK_RACES")
                              : 1000;
        for (int raceNumber = 0; raceNumber < races; ++raceNumber) {
            if (raceNumber == 50) {
                memoryAfterWarmUp = residentKilobytes();
                objectsAfterWarmUp = qtObjects();
            }
            windows.betTimerTick();
            eraseAndType(bet.controls().bet, stakes[chooser() % std::size(stakes)]);
            while (bet.isVisible()) {
                bet.horseBox(1 + static_cast<int>(chooser() % 2))->click();
                if (bet.isVisible()) { // refused: a stake equal to the score always passes
                    eraseAndType(bet.controls().bet, QString::fromStdString(state.Money));
                    QCOMPARE(state.bet, state.Money);
                }
            }

            const qsizetype messagesBefore = boxes.seen().size();
            int ticks = 0;
            while (state.Racing == "Racing" && ticks < 100) {
                windows.raceTimerTick();
                ++ticks;
                if (chooser() % 200 == 0)
                    race.scoreClicked();
            }
            QVERIFY2(state.Racing == "Not Racing", qPrintable(QString::number(raceNumber)));
            int settlements = 0;
            for (qsizetype i = messagesBefore; i < boxes.seen().size(); ++i)
                settlements += boxes.seen()[i].text.contains(QStringLiteral("the bet!"));
            QCOMPARE(settlements, 1);
            boxes.clear(); // the record of what was seen is the test's, not the program's
            QVERIFY(readStrict(state.Money).has_value());
            QCOMPARE(race.controls().Money->text(), QString::fromStdString(state.Money));

            windows.raceTimerTick();
            QVERIFY(race.playAgainAction()->isEnabled());
            race.playAgainAction()->trigger();
            QVERIFY(bet.isVisible() && !race.isVisible());
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }

        const long growth = residentKilobytes() - memoryAfterWarmUp;
        qInfo("resident memory after race 50: %ld KB, growth by race %d: %ld KB; Qt objects %d",
              memoryAfterWarmUp, races, growth, qtObjects());
        QCOMPARE(qtObjects(), objectsAfterWarmUp);
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed memory in quarantine; its leak checker stands in here.
        Q_UNUSED(growth);
#else
        QVERIFY2(growth < 512, qPrintable(QStringLiteral("grew by %1 KB").arg(growth)));
#endif
    }
};

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
