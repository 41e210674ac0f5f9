#include "aboutwindow.h"
#include "betform.h"
#include "gamewindows.h"
#include "messageboxes.h"
#include "racewindow.h"
#include "scriptedrandom.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace canterly;
using canterly::testing::MessageBoxes;
using canterly::testing::ScriptedRandom;

class GameWindowsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedRandom> random;
    std::unique_ptr<GameWindows> windows;
    std::unique_ptr<MessageBoxes> boxes;

    RaceWindow& race() { return windows->raceWindow(); }
    BetForm& bet() { return windows->betForm(); }
    GameState& state() { return windows->game().state(); }
    QString raceLabel(const char* name) { return race().label(name)->text(); }
    QString score() { return race().textBox("Money")->text(); }

    void clickHorse(int horse)
    {
        QCheckBox* box = bet().horseBox(horse);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    // Where Tab moves the focus from this widget: the next widget in the chain that takes it.
    static QWidget* nextTabStop(QWidget* widget)
    {
        QWidget* next = widget->nextInFocusChain();
        while (next != widget &&
               !((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(widget->window())))
            next = next->nextInFocusChain();
        return next;
    }

    // Stops the real timers, so a test can run their handlers one tick at a time.
    void stopTimers()
    {
        race().timer()->stop();
        bet().timer()->stop();
    }

private Q_SLOTS:
    void init()
    {
        random = std::make_unique<ScriptedRandom>();
        random->addOdds(10, 3);
        boxes = std::make_unique<MessageBoxes>();
        windows = std::make_unique<GameWindows>(*random);
    }

    void cleanup()
    {
        windows.reset();
        boxes.reset();
        random.reset();
    }

    void startUpShowsOnlyTheBettingWindow()
    {
        QVERIFY(bet().isVisible());
        QVERIFY(!race().isVisible());
        QCOMPARE(race().timer()->interval(), 100);
        QVERIFY(race().timer()->isActive());
        QCOMPARE(bet().timer()->interval(), 1);
        QCOMPARE(bet().timer()->timerType(), Qt::PreciseTimer);
        QCOMPARE(race().windowTitle(), QStringLiteral("And there off!"));
        QCOMPARE(bet().windowTitle(), QStringLiteral("Betting form"));
    }

    void theOddsFillInAtTheBettingWindowsFirstTick()
    {
        QCOMPARE(bet().label("horse1odd")->text(), QString());
        QCOMPARE(bet().label("OutOf")->text(), QStringLiteral("Out of 100"));
        QTRY_COMPARE(bet().label("horse1odd")->text(), QStringLiteral("10"));
        QCOMPARE(bet().label("horse2odd")->text(), QStringLiteral("3"));
        QCOMPARE(bet().label("Choose")->text(), QStringLiteral("1"));
        QVERIFY(bet().label("Choose")->isHidden());
    }

    void aRaceRunsOnTheRealTimerFromTheClickToTheSettlement()
    {
        QTRY_COMPARE(bet().label("horse1odd")->text(), QStringLiteral("10"));
        random->addSpeeds(10, 10, 2, 3); // 18 moving ticks, settled on the 19th

        QTest::qWait(50); // the bet falls in the middle of a running interval
        clickHorse(1);
        QVERIFY2(race().timer()->remainingTime() > 80,
                 "the race's first tick is a full interval away");
        QVERIFY(bet().horseBox(1)->isChecked());
        QVERIFY(race().isVisible());
        QVERIFY(!bet().isVisible());
        QCOMPARE(raceLabel("Racing"), QStringLiteral("Racing"));

        QTRY_VERIFY(!race().playAgainAction()->isEnabled());
        QCOMPARE(raceLabel("Odds"), QStringLiteral("10:3"));
        QCOMPARE(raceLabel("Label4"), QStringLiteral("Horse 1"));
        QTRY_VERIFY(race().horse(1)->x() > race().horse(2)->x());

        QTRY_COMPARE_WITH_TIMEOUT(boxes->seen().size(), 1, 5000);
        const MessageBoxes::Seen& box = boxes->seen().front();
        QCOMPARE(box.title, QStringLiteral("Canterly"));
        QCOMPARE(box.text, QStringLiteral("Horse 1 won!  You won the bet!"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttonCount, 1);
        QVERIFY(box.okButton);
        QCOMPARE(box.format, Qt::PlainText);

        QTRY_COMPARE(score(), QStringLiteral("103"));
        QCOMPARE(raceLabel("Racing"), QStringLiteral("Not Racing"));
        QCOMPARE(raceLabel("Label5"), QStringLiteral("Horse 1"));
        QCOMPARE(bet().label("Choose")->text(), QStringLiteral("0"));
        QTRY_VERIFY(race().playAgainAction()->isEnabled());
        QCOMPARE(race().textBox("Text1")->text(), QStringLiteral("10"));
        QTest::qWait(300);
        QCOMPARE(boxes->seen().size(), 1);
    }

    void playAgainResetsTheRaceAndDrawsFreshOdds()
    {
        stopTimers();
        windows->betTimerTick();
        clickHorse(2);
        random->addSpeeds(1, 10, 3, 3);
        while (state().Racing == "Racing")
            windows->raceTimerTick();
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Horse 2 won!  You won the bet!")});
        QCOMPARE(score(), QStringLiteral("133.33"));
        windows->raceTimerTick();
        const QPoint horse2AtStart(race().twips().rect(240, 3240, 1695, 1935).topLeft());
        QVERIFY(race().horse(2)->pos() != horse2AtStart);

        race().playAgainAction()->trigger();
        QVERIFY(!bet().horseBox(1)->isChecked());
        QVERIFY(!bet().horseBox(2)->isChecked());
        QCOMPARE(race().horse(2)->pos(), horse2AtStart);
        QCOMPARE(race().textBox("Text1")->text(), QStringLiteral("0"));
        QCOMPARE(race().textBox("Text2")->text(), QStringLiteral("3"));
        QVERIFY(!race().isVisible());
        QVERIFY(bet().isVisible());

        random->addOdds(4, 7);
        windows->betTimerTick();
        QCOMPARE(bet().label("horse1odd")->text(), QStringLiteral("4"));
        QCOMPARE(bet().label("horse2odd")->text(), QStringLiteral("7"));
        QCOMPARE(bet().label("OutOf")->text(), QStringLiteral("Out of 133.33"));
    }

    void clickingTheScoreBoxCostsTenPoints()
    {
        stopTimers();
        QLineEdit* money = race().textBox("Money");
        QVERIFY(money->isReadOnly());
        QTest::mouseClick(money, Qt::LeftButton);
        QCOMPARE(boxes->texts(),
                 QStringList{QStringLiteral(
                     "So your tryin to cheat, ay!  Well your losin ten points for that")});
        QCOMPARE(score(), QStringLiteral("90"));
    }

    void aStakeAboveTheScoreIsRefusedAndTheBettingWindowStays()
    {
        stopTimers();
        windows->betTimerTick();
        QLineEdit* stake = bet().stakeBox();
        stake->selectAll();
        QTest::keyClicks(stake, QStringLiteral("100.5"));
        QCOMPARE(state().bet, "100.5");

        clickHorse(1);
        QCOMPARE(boxes->texts(),
                 QStringList{QStringLiteral("You do not have enough money to bet that!")});
        QVERIFY(!bet().horseBox(1)->isChecked());
        QVERIFY(bet().isVisible());
        QVERIFY(!race().isVisible());
        QCOMPARE(stake->text(), QStringLiteral("100.5"));
    }

    void anyTextTypedAsTheStakeIsSettledWithoutHarm_data()
    {
        QTest::addColumn<QString>("stake");
        QTest::addColumn<QString>("scoreAfter");
        QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("100");
        QTest::newRow("number then letters") << QStringLiteral("12abc") << QStringLiteral("103.6");
        QTest::newRow("empty") << QString() << QStringLiteral("100");
        QTest::newRow("not a number") << QStringLiteral("nan") << QStringLiteral("100");
        QTest::newRow("comma") << QStringLiteral("5,5") << QStringLiteral("101.5");
        QTest::newRow("emoji") << QStringLiteral("\U0001F40E") << QStringLiteral("100");
    }

    void anyTextTypedAsTheStakeIsSettledWithoutHarm()
    {
        QFETCH(QString, stake);
        QFETCH(QString, scoreAfter);
        stopTimers();
        windows->betTimerTick();
        bet().stakeBox()->selectAll();
        QTest::keyClick(bet().stakeBox(), Qt::Key_Backspace);
        // One key event carrying the whole text, as an input method would deliver it.
        if (!stake.isEmpty())
            QTest::sendKeyEvent(QTest::Click, bet().stakeBox(), Qt::Key_unknown, stake, {});
        QCOMPARE(QString::fromStdString(state().bet), stake);
        clickHorse(1);
        random->addSpeeds(10, 10, 1, 3);
        while (state().Racing == "Racing")
            windows->raceTimerTick();
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Horse 1 won!  You won the bet!")});
        QCOMPARE(score(), scoreAfter);
    }

    void theStakeBoxTakesAStakeOfAnyLength()
    {
        stopTimers();
        windows->betTimerTick();
        const QString longStake = QStringLiteral("1") + QString(100000, QLatin1Char('0'));
        bet().stakeBox()->selectAll();
        QTest::sendKeyEvent(QTest::Click, bet().stakeBox(), Qt::Key_unknown, longStake, {});
        QCOMPARE(bet().stakeBox()->text().size(), longStake.size());
        clickHorse(1); // reads as beyond any number, so as 0, and is accepted
        QVERIFY(race().isVisible());
    }

    void ticksWhileTheMessageIsOpenDoNotSettleAgain()
    {
        QTRY_COMPARE(bet().label("horse1odd")->text(), QStringLiteral("10"));
        random->addSpeeds(10, 10, 2, 3);
        boxes->whileOpen = [] { QTest::qWait(350); }; // the real timer keeps ticking
        clickHorse(1);
        QTRY_COMPARE_WITH_TIMEOUT(boxes->seen().size(), 1, 5000);
        QTRY_COMPARE(score(), QStringLiteral("103"));
        QTest::qWait(250);
        QCOMPARE(boxes->seen().size(), 1);
        QCOMPARE(score(), QStringLiteral("103"));
    }

    void aboutTwiceShowsOneWindowThatDoneHides()
    {
        QVERIFY(!windows->aboutWindow());
        race().aboutAction()->trigger();
        AboutWindow* about = windows->aboutWindow();
        QVERIFY(about && about->isVisible());
        race().aboutAction()->trigger();
        QCOMPARE(windows->aboutWindow(), about);
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            shown += widget->objectName() == QStringLiteral("Form1") && widget->isVisible();
        QCOMPARE(shown, 1);
        QCOMPARE(about->windowTitle(), QStringLiteral("Canterly v1.0"));

        QPushButton* done = about->doneButton();
        QCOMPARE(done->text(), QStringLiteral("D&one"));
        QVERIFY(!done->isDefault());
        QVERIFY(!done->autoDefault());
        QTest::mouseClick(done, Qt::LeftButton);
        QVERIFY(!about->isVisible());
        QVERIFY2(bet().isVisible(), "the game goes on");

        race().aboutAction()->trigger();
        QVERIFY(about->isVisible());
        about->close();
        QVERIFY(!about->isVisible());
    }

    void exitAndTheMainWindowsCloseControlsEndTheProgram_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Exit") << 0;
        QTest::newRow("race window closed") << 1;
        QTest::newRow("betting window closed") << 2;
    }

    void exitAndTheMainWindowsCloseControlsEndTheProgram()
    {
        QFETCH(int, how);
        QSignalSpy ended(windows.get(), &GameWindows::ended);
        race().aboutAction()->trigger();
        if (how == 0)
            race().exitAction()->trigger();
        else
            (how == 1 ? static_cast<QWidget&>(race()) : static_cast<QWidget&>(bet())).close();
        QCOMPARE(ended.size(), 1);
        QVERIFY(!race().isVisible());
        QVERIFY(!bet().isVisible());
        QVERIFY(!windows->aboutWindow()->isVisible());
        QVERIFY(!race().timer()->isActive());
        QVERIFY(!bet().timer()->isActive());
    }

    void theMenuHasItsItemsInOrderWithAccessKeys()
    {
        QMenuBar* bar = race().menuBar();
        const auto menus = bar->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("F&ile"));
        QCOMPARE(menus[1]->text(), QStringLiteral("Help"));
        const auto fileItems = menus[0]->menu()->actions();
        QCOMPARE(fileItems.size(), 2);
        QCOMPARE(fileItems[0]->text(), QStringLiteral("E&xit"));
        QCOMPARE(fileItems[0]->objectName(), QStringLiteral("mnuFileExt"));
        QCOMPARE(fileItems[1]->text(), QStringLiteral("Play again"));
        QCOMPARE(fileItems[1]->objectName(), QStringLiteral("mnuFilePagain"));
        QVERIFY(fileItems[1]->isEnabled());
        const auto helpItems = menus[1]->menu()->actions();
        QCOMPARE(helpItems.size(), 1);
        QCOMPARE(helpItems[0]->text(), QStringLiteral("About"));
        QCOMPARE(helpItems[0]->objectName(), QStringLiteral("mnuFileAbout"));
    }

    void keyboardFocusMovesInTheWindowsOrder()
    {
        QCOMPARE(nextTabStop(bet().horseBox(1)), bet().horseBox(2));
        QCOMPARE(nextTabStop(bet().horseBox(2)), bet().stakeBox());
        QCOMPARE(nextTabStop(bet().stakeBox()), bet().horseBox(1));
        QCOMPARE(bet().focusWidget(), bet().horseBox(1));
        QCOMPARE(nextTabStop(race().textBox("Money")), race().horse(1));
        QCOMPARE(nextTabStop(race().horse(1)), race().horse(2));
        QCOMPARE(nextTabStop(race().horse(2)), race().textBox("Money"));
    }

    void aTickInWhichNothingChangedWritesNoControl()
    {
        stopTimers();
        windows->betTimerTick();
        windows->raceTimerTick();
        QLabel* odds = race().label("Odds");
        const QString drawn = odds->text();
        odds->setText(QStringLiteral("changed behind the binding's back"));
        for (int i = 0; i < 50; ++i) {
            windows->raceTimerTick();
            windows->betTimerTick();
        }
        QCOMPARE(odds->text(), QStringLiteral("changed behind the binding's back"));
        odds->setText(drawn);
    }
};

QTEST_MAIN(GameWindowsTest)
#include "gamewindows_test.moc"
