#include "rules/numbertext.h"
#include "tests/support/messageboxes.h"
#include "tests/support/randomgame.h"
#include "tests/support/typing.h"
#include "windows/betform.h"
#include "windows/gamewindows.h"
#include "windows/racewindow.h"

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

// The game's operations as a player and the timers reach them: through the controls, the menu
// and the timers' handlers. Input for a hidden window goes through the same calls.
class ThroughTheWindows
{
public:
    explicit ThroughTheWindows(GameWindows& windows) : m_windows(windows) {}
    const GameState& state() const { return m_windows.game().state(); }
    void drawOdds() { m_windows.betTimerTick(); }
    void placeBet(int horse, bool ticked)
    {
        QCheckBox* box = m_windows.betForm().horseBox(horse);
        if (box->isChecked() != ticked)
            box->click();
    }
    void setStake(const std::string& text)
    {
        eraseAndType(m_windows.betForm().controls().bet, QString::fromStdString(text));
    }
    void raceTick()
    {
        // While a message box is open the timer's tick comes from the box's event loop, which
        // must stay free to show, and the box watcher to dismiss, a box that the tick opens.
        if (QApplication::activeModalWidget())
            QTimer::singleShot(0, &m_windows.raceWindow(), [this] { m_windows.raceTimerTick(); });
        else
            m_windows.raceTimerTick();
    }
    void scoreBoxPenalty() { m_windows.raceWindow().scoreClicked(); }
    void playAgain() { m_windows.raceWindow().playAgainAction()->trigger(); }

private:
    GameWindows& m_windows;
};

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

        ThroughTheWindows target(windows);
        testing::SeededChoices choices(1222);
        testing::RandomGame<ThroughTheWindows> game(target, choices);
        boxes.whileOpen = [&] { game.message(boxes.seen().back().text.toStdString()); };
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
            game.race();
            QVERIFY2(!game.problem(), game.problem().value_or("").c_str());
            boxes.clear(); // the record of what was seen is the test's, not the program's
            QCOMPARE(race.controls().Money->text(), QString::fromStdString(state.Money));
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
