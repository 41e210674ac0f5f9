#include "layout/layout.h"
#include "tests/support/chords.h"
#include "tests/support/messageboxes.h"
#include "tests/support/scriptedrandom.h"
#include "tests/support/typing.h"
#include "tests/support/windowsfixture.h"
#include "windows/aboutwindow.h"
#include "windows/betform.h"
#include "windows/gamewindows.h"
#include "windows/racewindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace canterly;
using canterly::testing::eraseAndType;
using canterly::testing::MessageBoxes;
using canterly::testing::ScriptedRandom;
using canterly::testing::typeOver;

class GameWindowsTest : public QObject, private testing::WindowsFixture
{
    Q_OBJECT

private:
    std::unique_ptr<MessageBoxes> boxes;

    QString score() { return race().controls().Money->text(); }

    // Where Tab moves the focus from this widget: the next widget in the chain that takes it.
    static QWidget* nextTabStop(QWidget* widget)
    {
        QWidget* next = widget->nextInFocusChain();
        while (next != widget &&
               !((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(widget->window())))
            next = next->nextInFocusChain();
        return next;
    }

    // Brings the game to where a chord is typed, its window shown, and returns the control that
    // is to have the focus there: the stake box (reached by Tab, which selects its text) or a horse
    // box of the betting window, the score box of the race window during a race, or the About
    // window's Done button; null if the betting window did not become active.
    QWidget* focusOn(const QString& place)
    {
        stopTimers();
        windows->betTimerTick();
        if (place == QLatin1String("stake box") || place == QLatin1String("horse box")) {
            bet().activateWindow();
            if (!QTest::qWaitForWindowActive(&bet()))
                return nullptr;
            if (place == QLatin1String("horse box"))
                return bet().horseBox(1);
            QTest::keyClick(bet().horseBox(1), Qt::Key_Tab);
            QTest::keyClick(bet().horseBox(2), Qt::Key_Tab);
            return bet().controls().bet;
        }
        QTest::keyClick(bet().horseBox(1), Qt::Key_Space);
        random->addSpeeds(10, 10, 1, 3);
        windows->raceTimerTick();
        if (place == QLatin1String("score box")) {
            race().activateWindow();
            return race().controls().Money;
        }
        runTheRace();
        windows->raceTimerTick();
        race().aboutAction()->trigger();
        return windows->aboutWindow()->doneButton();
    }

    // A chord as the window system gives it: the modifiers pressed, the key with its text, all
    // released; to the control that has the focus.
    static void typeChord(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers)
    {
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key, text, modifiers);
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
        QCOMPARE(bet().controls().horse1odd->text(), QString());
        QCOMPARE(bet().controls().OutOf->text(), QStringLiteral("Out of 100"));
        QTRY_COMPARE(bet().controls().horse1odd->text(), QStringLiteral("10"));
        QCOMPARE(bet().controls().horse2odd->text(), QStringLiteral("3"));
        QCOMPARE(bet().controls().Choose->text(), QStringLiteral("1"));
        QVERIFY(bet().controls().Choose->isHidden());
    }

    void aRaceRunsOnTheRealTimerFromTheClickToTheSettlement()
    {
        QTRY_COMPARE(bet().controls().horse1odd->text(), QStringLiteral("10"));
        random->addSpeeds(10, 10, 2, 3); // 18 moving ticks, settled on the 19th

        QTest::qWait(50); // the bet falls in the middle of a running interval
        QElapsedTimer sinceTheBet;
        sinceTheBet.start();
        clickHorse(1);
        // However long this process was kept from running since the click.
        QVERIFY2(race().timer()->remainingTime() >= 100 - sinceTheBet.elapsed() - 1,
                 "the race's first tick is a full interval away");
        QVERIFY(bet().horseBox(1)->isChecked());
        QVERIFY(race().isVisible());
        QVERIFY(!bet().isVisible());
        QCOMPARE(race().controls().Racing->text(), QStringLiteral("Racing"));

        QVERIFY(!race().playAgainAction()->isEnabled());
        QTRY_COMPARE(race().controls().Odds->text(), QStringLiteral("10:3")); // the first tick
        QVERIFY(!race().playAgainAction()->isEnabled());
        QCOMPARE(race().controls().Label4->text(), QStringLiteral("Horse 1"));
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
        QCOMPARE(race().controls().Racing->text(), QStringLiteral("Not Racing"));
        QCOMPARE(race().controls().Label5->text(), QStringLiteral("Horse 1"));
        QCOMPARE(bet().controls().Choose->text(), QStringLiteral("0"));
        QTRY_VERIFY(race().playAgainAction()->isEnabled());
        QCOMPARE(race().controls().Text1->text(), QStringLiteral("10"));
        QTest::qWait(300); // three of the race's intervals in which no second message may come
        QCOMPARE(boxes->seen().size(), 1);
    }

    // Between the accepted bet and the race's first tick, "Play again" would do nothing: the
    // menu item and Ctrl+N are greyed out from the bet on.
    void playAgainIsGreyedFromTheMomentTheBetIsAccepted()
    {
        stopTimers();
        windows->betTimerTick();
        QVERIFY(race().playAgainAction()->isEnabled());
        clickHorse(1);
        QVERIFY(race().isVisible());
        QVERIFY2(!race().playAgainAction()->isEnabled(), "offered before the race's first tick");
        race().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&race()));
        QTest::keyClick(&race(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(race().isVisible());
        QCOMPARE(state().Racing, "Racing");
        random->addSpeeds(10, 10, 1, 3);
        windows->raceTimerTick();
        QVERIFY(!race().playAgainAction()->isEnabled());
        runTheRace();
        QVERIFY2(!race().playAgainAction()->isEnabled(), "the tick after the settlement offers it");
        windows->raceTimerTick();
        QVERIFY(race().playAgainAction()->isEnabled());
    }

    void playAgainResetsTheRaceAndDrawsFreshOdds()
    {
        stopTimers();
        windows->betTimerTick();
        clickHorse(2);
        random->addSpeeds(1, 10, 3, 3);
        runTheRace();
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Horse 2 won!  You won the bet!")});
        QCOMPARE(score(), QStringLiteral("133.33"));
        windows->raceTimerTick();
        const QPoint horse2AtStart(race().scale().rect({240, 3240, 1695, 1935}).topLeft());
        QVERIFY(race().horse(2)->pos() != horse2AtStart);

        race().playAgainAction()->trigger();
        QVERIFY(!bet().horseBox(1)->isChecked());
        QVERIFY(!bet().horseBox(2)->isChecked());
        QCOMPARE(race().horse(2)->pos(), horse2AtStart);
        QCOMPARE(race().controls().Text1->text(), QStringLiteral("0"));
        QCOMPARE(race().controls().Text2->text(), QStringLiteral("3"));
        QVERIFY(!race().isVisible());
        QVERIFY(bet().isVisible());

        random->addOdds(4, 7);
        windows->betTimerTick();
        QCOMPARE(bet().controls().horse1odd->text(), QStringLiteral("4"));
        QCOMPARE(bet().controls().horse2odd->text(), QStringLiteral("7"));
        QCOMPARE(bet().controls().OutOf->text(), QStringLiteral("Out of 133.33"));
    }

    void clickingTheScoreBoxCostsTenPoints()
    {
        stopTimers();
        windows->betTimerTick();
        clickHorse(1);
        QLineEdit* money = race().controls().Money;
        QVERIFY(money->isReadOnly());
        QTest::mouseClick(money, Qt::LeftButton);
        QCOMPARE(boxes->texts(),
                 QStringList{QStringLiteral(
                     "So your tryin to cheat, ay!  Well your losin ten points for that")});
        QCOMPARE(score(), QStringLiteral("90"));
    }

    void theHiddenRaceWindowTakesNoInput()
    {
        stopTimers();
        windows->betTimerTick();
        QVERIFY(!race().isVisible());
        QTest::mouseClick(race().controls().Money, Qt::LeftButton);
        race().playAgainAction()->trigger();
        QCOMPARE(boxes->texts(), QStringList());
        QCOMPARE(score(), QStringLiteral("100"));
        QCOMPARE(state().Money, "100");
        QVERIFY(bet().isVisible());
        QCOMPARE(state().Text1, "Text1"); // Play again did not run
    }

    void aStakeAboveTheScoreIsRefusedAndTheBettingWindowStays()
    {
        stopTimers();
        windows->betTimerTick();
        QLineEdit* stake = bet().controls().bet;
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
        eraseAndType(bet().controls().bet, stake);
        QCOMPARE(QString::fromStdString(state().bet), stake);
        clickHorse(1);
        random->addSpeeds(10, 10, 1, 3);
        runTheRace();
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Horse 1 won!  You won the bet!")});
        QCOMPARE(score(), scoreAfter);
    }

    // Any stake a double holds, written out in full, fits the box; what is typed past its limit
    // is cut, as in any text box.
    void theStakeBoxTakesStakesBeyondTheDoublesRangeUpToItsLimit()
    {
        stopTimers();
        windows->betTimerTick();
        QLineEdit* stakeBox = bet().controls().bet;
        // Beyond any number a double holds: more than the score.
        const QString hugeStake = QStringLiteral("1") + QString(309, QLatin1Char('0'));
        typeOver(stakeBox, hugeStake);
        QCOMPARE(stakeBox->text(), hugeStake);
        clickHorse(1);
        QCOMPARE(boxes->texts(),
                 QStringList{QStringLiteral("You do not have enough money to bet that!")});
        QVERIFY(!race().isVisible());

        const QString pastTheLimit = QString(layout::bet::stakeLength + 10, QLatin1Char('9'));
        typeOver(stakeBox, pastTheLimit);
        QCOMPARE(stakeBox->text(), pastTheLimit.left(layout::bet::stakeLength));
        QCOMPARE(state().bet, stakeBox->text().toStdString());

        // Below any number a double holds: 0, which the score covers.
        const QString tinyStake =
            QStringLiteral("0.") + QString(330, QLatin1Char('0')) + QStringLiteral("1");
        typeOver(stakeBox, tinyStake);
        QCOMPARE(stakeBox->text(), tinyStake);
        clickHorse(1);
        QVERIFY(race().isVisible());
    }

    // A busy moment: the player's input piles up in the event queue, and the program only gets
    // to it after the first of it has placed the bet and hidden the betting window.
    // A right-click that reaches the hidden betting window makes Qt send the stake box a
    // context menu event of its own; that is input for a hidden window too.
    void aRightClickOnTheHiddenBettingWindowOpensNoMenu()
    {
        stopTimers();
        windows->betTimerTick();
        clickHorse(1);
        QVERIFY(!bet().isVisible());
        QLineEdit* stake = bet().controls().bet;
        const QPoint middle = stake->mapTo(&bet(), stake->rect().center());
        QTest::mouseClick(bet().windowHandle(), Qt::RightButton, {}, middle);
        QCoreApplication::processEvents();
        QWidget* popup = QApplication::activePopupWidget();
        if (popup)
            popup->close();
        QVERIFY2(!popup, "a menu opened for a window that is not on screen");
        QCOMPARE(state().bet, "10");
    }

    void inputQueuedBehindTheBetNeverChangesIt_data()
    {
        QTest::addColumn<QString>("queued");
        QTest::newRow("two clicks") << QStringLiteral("click click");
        QTest::newRow("a double click") << QStringLiteral("click doubleclick");
        QTest::newRow("space twice") << QStringLiteral("space space");
        QTest::newRow("space, then the other box") << QStringLiteral("space otherspace");
        QTest::newRow("space, then a new stake typed") << QStringLiteral("space stake5000");
        QTest::newRow("click, then the other box clicked") << QStringLiteral("click otherclick");
    }

    void inputQueuedBehindTheBetNeverChangesIt()
    {
        QFETCH(QString, queued);
        stopTimers();
        windows->betTimerTick(); // odds 10:3
        QCheckBox* box = bet().horseBox(1);
        QCheckBox* other = bet().horseBox(2);
        const auto postMouse = [](QWidget* widget, QEvent::Type type) {
            const QPointF inside(8, widget->height() / 2);
            QCoreApplication::postEvent(
                widget,
                new QMouseEvent(type, inside, widget->mapToGlobal(inside), Qt::LeftButton,
                                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                Qt::NoModifier));
        };
        const auto postKey = [](QWidget* widget, int key, const QString& text,
                                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QCoreApplication::postEvent(widget,
                                        new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
            QCoreApplication::postEvent(widget,
                                        new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
        };
        for (const QString& input : queued.split(QLatin1Char(' '))) {
            if (input == QLatin1String("click") || input == QLatin1String("otherclick")) {
                QWidget* target = input == QLatin1String("click") ? box : other;
                postMouse(target, QEvent::MouseButtonPress);
                postMouse(target, QEvent::MouseButtonRelease);
            } else if (input == QLatin1String("doubleclick")) {
                postMouse(box, QEvent::MouseButtonDblClick);
                postMouse(box, QEvent::MouseButtonRelease);
            } else if (input == QLatin1String("space") || input == QLatin1String("otherspace")) {
                postKey(input == QLatin1String("space") ? box : other, Qt::Key_Space,
                        QStringLiteral(" "));
            } else if (input == QLatin1String("stake5000")) {
                QLineEdit* stake = bet().controls().bet;
                postKey(stake, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
                for (const QChar digit : QStringLiteral("5000"))
                    postKey(stake, digit.unicode(), QString(digit));
            }
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        QVERIFY(race().isVisible());
        QVERIFY(!bet().isVisible());
        QVERIFY2(box->isChecked(), "the box of the horse bet on stays ticked");
        QVERIFY2(!other->isChecked(), "the other box stays unticked");
        QCOMPARE(bet().controls().bet->text(), QStringLiteral("10"));
        QCOMPARE(state().bet, "10");

        random->addSpeeds(10, 10, 1, 3);
        runTheRace();
        QCOMPARE(race().controls().Label4->text(), QStringLiteral("Horse 1"));
        QCOMPARE(race().controls().Odds->text(), QStringLiteral("10:3"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Horse 1 won!  You won the bet!")});
        QCOMPARE(score(), QStringLiteral("103"));
    }

    void ticksWhileTheMessageIsOpenDoNotSettleAgain()
    {
        QTRY_COMPARE(bet().controls().horse1odd->text(), QStringLiteral("10"));
        random->addSpeeds(10, 10, 2, 3);
        boxes->whileOpen = [] { QTest::qWait(350); }; // the real timer keeps ticking
        clickHorse(1);
        QTRY_COMPARE_WITH_TIMEOUT(boxes->seen().size(), 1, 5000);
        QTRY_COMPARE(score(), QStringLiteral("103"));
        QTest::qWait(250); // time for a wrong second settlement: nothing to wait for but time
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
        QCOMPARE(nextTabStop(bet().horseBox(2)), bet().controls().bet);
        QCOMPARE(nextTabStop(bet().controls().bet), bet().horseBox(1));
        QCOMPARE(bet().focusWidget(), bet().horseBox(1));
        QCOMPARE(nextTabStop(race().controls().Money), race().horse(1));
        QCOMPARE(nextTabStop(race().horse(1)), race().horse(2));
        QCOMPARE(nextTabStop(race().horse(2)), race().controls().Money);
    }

    // A window is drawn before the desktop makes it active; the control that takes the keyboard
    // is known from the start, so that its focus frame is in the window's first frame.
    void eachWindowHasItsFocusedControlBeforeItShows()
    {
        QCOMPARE(bet().focusWidget(), bet().horseBox(1));
        QCOMPARE(race().focusWidget(), race().controls().Money);
        const AboutWindow about;
        QCOMPARE(about.focusWidget(), about.doneButton());
    }

    // What an assistive technology does to a box: Qt's "Toggle" action toggles it without a
    // click, its "Press" action clicks it after showing it pressed for a moment.
    void assistiveActionsOnTheBoxesPlaceTheBetAsAClickDoes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("stake");
        QTest::addColumn<bool>("accepted");
        const QString toggle = QAccessibleActionInterface::toggleAction();
        const QString press = QAccessibleActionInterface::pressAction();
        QTest::newRow("Toggle") << toggle << QStringLiteral("10") << true;
        QTest::newRow("Press") << press << QStringLiteral("10") << true;
        QTest::newRow("Toggle, stake above the score") << toggle << QStringLiteral("500") << false;
        QTest::newRow("Press, stake above the score") << press << QStringLiteral("500") << false;
    }

    void assistiveActionsOnTheBoxesPlaceTheBetAsAClickDoes()
    {
        QFETCH(QString, action);
        QFETCH(QString, stake);
        QFETCH(bool, accepted);
        stopTimers();
        windows->betTimerTick();
        bet().controls().bet->selectAll();
        QTest::keyClicks(bet().controls().bet, stake);
        QCOMPARE(state().bet, stake.toStdString());
        bool boxShownAsHeld = true;
        boxes->whileOpen = [&] { boxShownAsHeld = bet().horseBox(1)->isChecked() == state().win1; };
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(bet().horseBox(1));
        QVERIFY(box && box->actionInterface());
        QVERIFY(box->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        box->actionInterface()->doAction(action);
        QTRY_COMPARE(state().win1 || !boxes->seen().isEmpty(), true);
        QVERIFY2(boxShownAsHeld, "the box showed a tick that the game does not hold");
        QCOMPARE(state().win1, accepted);
        QCOMPARE(bet().horseBox(1)->isChecked(), accepted);
        QCOMPARE(race().isVisible(), accepted);
        QCOMPARE(boxes->texts(),
                 accepted
                     ? QStringList()
                     : QStringList{QStringLiteral("You do not have enough money to bet that!")});
        if (accepted) {
            // A second Toggle, as a screen reader user might send it, reaches a hidden window.
            box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QVERIFY(state().win1);
            QVERIFY(bet().horseBox(1)->isChecked());
        }
    }

    void theBindingsOwnUntickingIsNoClick()
    {
        stopTimers();
        windows->betTimerTick();
        clickHorse(2);
        random->addSpeeds(1, 10, 3, 3);
        runTheRace();
        windows->raceTimerTick();
        const QStringList settled = boxes->texts();
        race().playAgainAction()->trigger(); // unticks the box from code
        QVERIFY(!bet().horseBox(2)->isChecked());
        QVERIFY(bet().isVisible());
        QVERIFY(!race().isVisible());
        QCOMPARE(boxes->texts(), settled);
        QCOMPARE(state().Racing, "Not Racing");
    }

    void aStakeSetByAnAssistiveTechnologyIsTheStake()
    {
        stopTimers();
        windows->betTimerTick();
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(bet().controls().bet);
        QAccessibleEditableTextInterface* editable = box ? box->editableTextInterface() : nullptr;
        QAccessibleTextInterface* text = box ? box->textInterface() : nullptr;
        QVERIFY(editable && text);
        editable->replaceText(0, text->characterCount(), QStringLiteral("25"));
        QCOMPARE(bet().controls().bet->text(), QStringLiteral("25"));
        QCOMPARE(state().bet, "25");
        // The score box is read-only to assistive technologies as well.
        QAccessibleInterface* score =
            QAccessible::queryAccessibleInterface(race().controls().Money);
        QVERIFY(score->state().readOnly);
        if (QAccessibleEditableTextInterface* scoreText = score->editableTextInterface())
            scoreText->replaceText(0, 3, QStringLiteral("999"));
        QCOMPARE(this->score(), QStringLiteral("100"));
        QCOMPARE(state().Money, "100");
    }

    // Each window once shown: a screen reader meets no window before that (Qt 6.11 names a
    // window that was never shown by nothing).
    void everyWindowIsAFrameNamedByItsCaption()
    {
        QTRY_COMPARE(bet().controls().horse1odd->text(), QStringLiteral("10"));
        clickHorse(1);
        QVERIFY(race().isVisible());
        race().aboutAction()->trigger();
        for (QWidget* window : {static_cast<QWidget*>(&race()), static_cast<QWidget*>(&bet()),
                                static_cast<QWidget*>(windows->aboutWindow())}) {
            QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
            QVERIFY(top);
            QCOMPARE(top->role(), QAccessible::Window);
            QCOMPARE(top->text(QAccessible::Name), window->windowTitle());
        }
    }

    void theMenuShowsTheStandardKeysBesideItsCaptions()
    {
        QCOMPARE(race().exitAction()->text(), QStringLiteral("E&xit"));
        const QKeySequence ctrlQ(Qt::CTRL | Qt::Key_Q);
        QVERIFY(QKeySequence::keyBindings(QKeySequence::Quit).isEmpty() ||
                QKeySequence::keyBindings(QKeySequence::Quit).contains(ctrlQ));
        QVERIFY(race().exitAction()->shortcuts().contains(ctrlQ));
        QVERIFY(bet().exitAction()->shortcuts().contains(ctrlQ));
        QCOMPARE(race().playAgainAction()->text(), QStringLiteral("Play again"));
        QCOMPARE(race().playAgainAction()->shortcut(), QKeySequence(QKeySequence::New));
        QCOMPARE(race().playAgainAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    }

    // A whole game from the keyboard with the standard keys: Space bets, Ctrl+N plays again once
    // the item is available and does nothing while it is greyed out, Ctrl+Q ends the game from
    // whichever window has the keyboard.
    void aKeyboardGameWithTheStandardKeys_data()
    {
        QTest::addColumn<QString>("quitFrom");
        QTest::newRow("Ctrl+Q in the betting window") << QStringLiteral("bet");
        QTest::newRow("Ctrl+Q in the race window") << QStringLiteral("race");
        QTest::newRow("Ctrl+Q in the About window") << QStringLiteral("about");
    }

    void aKeyboardGameWithTheStandardKeys()
    {
        QFETCH(QString, quitFrom);
        stopTimers();
        QSignalSpy ended(windows.get(), &GameWindows::ended);
        windows->betTimerTick();
        bet().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&bet()));
        QCOMPARE(QApplication::focusWidget(), bet().horseBox(1));
        QTest::keyClick(bet().horseBox(1), Qt::Key_Space);
        QVERIFY(race().isVisible());
        race().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&race()));
        random->addSpeeds(10, 10, 1, 3);
        windows->raceTimerTick(); // the race's first tick greys out "Play again"
        QVERIFY(!race().playAgainAction()->isEnabled());
        QTest::keyClick(&race(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY2(race().isVisible() && state().Racing == "Racing", "Ctrl+N did nothing in a race");
        runTheRace();
        windows->raceTimerTick();
        QVERIFY(race().playAgainAction()->isEnabled());
        race().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&race()));
        QTest::keyClick(&race(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY2(bet().isVisible() && !race().isVisible(), "Ctrl+N played again");
        QCOMPARE(ended.size(), 0);

        QWidget* window = &bet();
        if (quitFrom != QLatin1String("bet")) {
            random->addOdds(10, 3);
            windows->betTimerTick();
            QTest::keyClick(bet().horseBox(1), Qt::Key_Space);
            QVERIFY(race().isVisible());
            window = &race();
            if (quitFrom == QLatin1String("about")) {
                race().aboutAction()->trigger();
                window = windows->aboutWindow();
            }
        }
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!race().isVisible());
        QVERIFY(!bet().isVisible());
    }

    // During a race "Play again" is greyed out but the keyboard can still highlight it, so Down
    // from "Exit" stops there instead of wrapping round onto "Exit", and Return on it does
    // nothing; after the race the same keys play again.
    void downInTheFileMenuStopsOnTheGreyedPlayAgain()
    {
        stopTimers();
        QSignalSpy ended(windows.get(), &GameWindows::ended);
        windows->betTimerTick();
        clickHorse(1);
        random->addSpeeds(10, 10, 1, 3);
        windows->raceTimerTick();
        race().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&race()));
        const auto openFileMenu = [this]() -> QMenu* {
            QTest::keyClick(&race(), Qt::Key_I, Qt::AltModifier);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu && menu->activeAction() != race().exitAction())
                return nullptr; // the menu opens on "Exit"
            return menu;
        };
        QMenu* menu = openFileMenu();
        QVERIFY2(menu, "Alt+I opens the File menu on 'Exit'");
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), race().playAgainAction());
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(menu)->child(1);
        QVERIFY(item);
        QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Play again"));
        QVERIFY2(item->state().disabled, "a screen reader is told the item is unavailable");
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(ended.size(), 0);
        QVERIFY(race().isVisible());
        QCOMPARE(state().Racing, "Racing");
        if (QApplication::activePopupWidget())
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());

        runTheRace();
        windows->raceTimerTick();
        race().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&race()));
        menu = openFileMenu();
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), race().playAgainAction());
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY2(bet().isVisible() && !race().isVisible(), "Down, Return played again");
        QCOMPARE(ended.size(), 0);
    }

    // However the race window was left for the betting window, and wherever its focus was, it
    // opens for the next race with the focus on the first control of its tab order, the score.
    void theRaceWindowOpensWithTheFocusOnTheScoreHoweverPlayAgainWasChosen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("tabs"); // pressed in the race window before Play again
        for (const char* how : {"Ctrl+N", "File menu by keyboard", "File menu by mouse"})
            for (int tabs : {0, 1, 2})
                QTest::addRow("%s after %d Tab", how, tabs) << QString::fromLatin1(how) << tabs;
    }

    void theRaceWindowOpensWithTheFocusOnTheScoreHoweverPlayAgainWasChosen()
    {
        QFETCH(QString, how);
        QFETCH(int, tabs);
        stopTimers();
        QWidget* money = race().controls().Money;
        const auto betOnHorse1 = [this] {
            windows->betTimerTick();
            bet().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&bet()));
            QTest::keyClick(bet().horseBox(1), Qt::Key_Space);
            QVERIFY(race().isVisible());
            race().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&race()));
        };
        betOnHorse1();
        QCOMPARE(QApplication::focusWidget(), money); // at the first bet
        random->addSpeeds(10, 10, 1, 3);
        runTheRace();
        windows->raceTimerTick();
        QVERIFY(race().playAgainAction()->isEnabled());
        race().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&race()));
        for (int tab = 0; tab < tabs; ++tab)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

        if (how == QLatin1String("Ctrl+N")) {
            QTest::keyClick(&race(), Qt::Key_N, Qt::ControlModifier);
        } else if (how == QLatin1String("File menu by keyboard")) {
            QTest::keyClick(&race(), Qt::Key_I, Qt::AltModifier);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY2(menu, "Alt+I opens the File menu");
            QTest::keyClick(menu, Qt::Key_Down);
            QCOMPARE(menu->activeAction(), race().playAgainAction());
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QMenuBar* bar = race().menuBar();
            QAction* file = bar->actions().constFirst();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY2(menu, "a click on File opens its menu");
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(race().playAgainAction()).center());
        }
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY2(bet().isVisible() && !race().isVisible(), "Play again was not chosen");

        random->addOdds(10, 3);
        betOnHorse1();
        QCOMPARE(race().focusWidget(), money);
        QCOMPARE(QApplication::focusWidget(), money);
    }

    // When the About window hides, by Done or its close control, the main window on screen
    // takes the keyboard back, with no window manager to give it.
    void theKeyboardGoesBackWhenTheAboutWindowHides_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("playedAgain");
        QTest::newRow("Done clicked") << QStringLiteral("click") << false;
        QTest::newRow("Space on Done") << QStringLiteral("space") << false;
        QTest::newRow("Alt+O") << QStringLiteral("alt+o") << false;
        QTest::newRow("closed") << QStringLiteral("close") << false;
        QTest::newRow("Done clicked after Play again") << QStringLiteral("click") << true;
    }

    void theKeyboardGoesBackWhenTheAboutWindowHides()
    {
        QFETCH(QString, how);
        QFETCH(bool, playedAgain);
        stopTimers();
        windows->betTimerTick();
        clickHorse(1);
        random->addSpeeds(10, 10, 1, 3);
        runTheRace();
        windows->raceTimerTick();
        race().aboutAction()->trigger();
        AboutWindow* about = windows->aboutWindow();
        QVERIFY(QTest::qWaitForWindowActive(about));
        if (playedAgain)
            race().playAgainAction()->trigger();
        QWidget* expected = playedAgain ? static_cast<QWidget*>(&bet()) : &race();
        about->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(about));
        if (how == QLatin1String("click"))
            QTest::mouseClick(about->doneButton(), Qt::LeftButton);
        else if (how == QLatin1String("space"))
            QTest::keyClick(about->doneButton(), Qt::Key_Space);
        else if (how == QLatin1String("alt+o"))
            typeChord(Qt::Key_O, QStringLiteral("o"), Qt::AltModifier);
        else
            about->close();
        // Done's access key clicks it as it is drawn pressed, a moment later.
        QTRY_VERIFY(!about->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), expected);
    }

    // Ctrl+Q ends the game from a message box too, whichever window it stands over; the box
    // closes with the game.
    void ctrlQInAMessageBoxEndsTheGame_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("a refused bet") << QStringLiteral("refused");
        QTest::newRow("the penalty") << QStringLiteral("penalty");
        QTest::newRow("the settlement") << QStringLiteral("settlement");
    }

    void ctrlQInAMessageBoxEndsTheGame()
    {
        QFETCH(QString, message);
        stopTimers();
        QSignalSpy ended(windows.get(), &GameWindows::ended);
        bool pressed = false;
        boxes->whileOpen = [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !QTest::qWaitForWindowActive(box))
                return;
            pressed = true;
            QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
        };
        windows->betTimerTick();
        if (message == QLatin1String("refused")) {
            typeOver(bet().controls().bet, QStringLiteral("500"));
            clickHorse(1);
        } else {
            clickHorse(1);
            if (message == QLatin1String("penalty")) {
                QTest::mouseClick(race().controls().Money, Qt::LeftButton);
            } else {
                random->addSpeeds(10, 10, 1, 3);
                runTheRace();
            }
        }
        QVERIFY(pressed);
        QCOMPARE(boxes->seen().size(), 1);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!race().isVisible());
        QVERIFY(!bet().isVisible());
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    // A chord with Alt is an access key of its window or nothing: one that is none (Alt+O is the
    // About window's, Alt+I the race window's) types no letter or digit into the stake, changes
    // neither its selection nor the game, moves no focus and opens nothing, wherever the focus is.
    void anAltChordThatIsNoAccessKeyOfItsWindowDoesNothing_data()
    {
        testing::addChordColumns("place");
        const testing::Chord chords[] = {
            {"Alt+O", Qt::Key_O, "o", Qt::AltModifier},
            {"Alt+Shift+O", Qt::Key_O, "O", Qt::AltModifier | Qt::ShiftModifier},
            {"Alt+I", Qt::Key_I, "i", Qt::AltModifier},
            {"Alt+X", Qt::Key_X, "x", Qt::AltModifier}, // Exit's, in the open File menu only
            {"Alt+A", Qt::Key_A, "a", Qt::AltModifier},
            {"Alt+Z", Qt::Key_Z, "z", Qt::AltModifier},
            {"Alt+1", Qt::Key_1, "1", Qt::AltModifier},
            {"Alt+0", Qt::Key_0, "0", Qt::AltModifier},
            {"Alt+.", Qt::Key_Period, ".", Qt::AltModifier},
        };
        // The windows' own access keys. (Alt+Shift+O is none: it leaves the About window open under
        // X11 too.)
        const QStringList ownKeys{QStringLiteral("Alt+I in the score box"),
                                  QStringLiteral("Alt+O in the About window")};
        for (const char* place : {"stake box", "horse box", "score box", "About window"})
            for (const auto& chord : chords) {
                const QString row = QStringLiteral("%1 in the %2")
                                        .arg(QLatin1String(chord.name), QLatin1String(place));
                if (!ownKeys.contains(row))
                    testing::addChordRow(row, place, chord);
            }
    }

    void anAltChordThatIsNoAccessKeyOfItsWindowDoesNothing()
    {
        QFETCH(QString, place);
        QFETCH(Qt::Key, key);
        QFETCH(QString, text);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QWidget* focused = focusOn(place);
        QVERIFY(focused);
        QWidget* window = focused->window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(QApplication::focusWidget(), focused);
        QLineEdit* stake = bet().controls().bet;
        const QString stakeBefore = stake->text();
        const QString selectedBefore = stake->selectedText();
        if (place == QLatin1String("stake box"))
            QCOMPARE(selectedBefore, stakeBefore); // Tab selected it
        const GameState before = state();
        const QStringList messagesBefore = boxes->texts();

        typeChord(key, text, modifiers);

        QCOMPARE(stake->text(), stakeBefore);
        QCOMPARE(stake->selectedText(), selectedBefore);
        QCOMPARE(state().bet, before.bet);
        QVERIFY2(state() == before, "the chord changed the game");
        QCOMPARE(boxes->texts(), messagesBefore);
        QVERIFY2(!QApplication::activePopupWidget(), "the chord opened a menu");
        // An access key clicks its button a moment after it is drawn pressed.
        if (auto* button = qobject_cast<QAbstractButton*>(focused))
            QVERIFY2(!button->isDown(), "the chord pressed the button");
        QVERIFY(window->isVisible());
        QCOMPARE(QApplication::activeWindow(), window);
        QCOMPARE(QApplication::focusWidget(), focused);
    }

    void aHorsePictureShowsTheFocusFrameWhileItHasTheFocus()
    {
        stopTimers();
        windows->betTimerTick();
        clickHorse(1);
        race().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&race()));
        QLabel* horse = race().horse(1);
        QLineEdit* money = race().controls().Money;
        money->setFocus();
        const QImage without = horse->grab().toImage();
        // The style draws focus frames once the keyboard moves the focus.
        QTest::keyClick(money, Qt::Key_Tab);
        QVERIFY(horse->hasFocus());
        const QImage with = horse->grab().toImage();
        QVERIFY2(with != without, "no focus frame is drawn");
        QTest::keyClick(horse, Qt::Key_Tab);
        QVERIFY(race().horse(2)->hasFocus());
        QCOMPARE(horse->grab().toImage(), without);
        QVERIFY(race().horse(2)->grab().toImage() != without);
    }

    // Once the odds are drawn and the race window's lines refreshed, no tick would change
    // anything until the player acts: both timers sleep, and come back when the state changes.
    void theTimersSleepWhileNothingCanChangeAndWakeOnPlayAgain()
    {
        // Horses close to the finish: the race is over on its third tick.
        GameState nearTheFinish;
        nearTheFinish.pHorse1 = nearTheFinish.pHorse2 = 5000;
        windows.reset();
        windows = std::make_unique<GameWindows>(*random, nearTheFinish);

        QTRY_COMPARE(bet().controls().horse1odd->text(), QStringLiteral("10"));
        QTRY_VERIFY2(!bet().timer()->isActive(), "the odds are drawn: the 1 ms timer sleeps");
        QTRY_VERIFY2(!race().timer()->isActive(), "the race window's lines are refreshed");
        QTest::qWait(30); // a sleeping timer changes nothing however long it sleeps
        QCOMPARE(bet().controls().Choose->text(), QStringLiteral("1"));
        QCOMPARE(race().controls().Odds->text(), QStringLiteral("3:10"));

        random->addSpeeds(10, 10, 2, 3);
        clickHorse(1);
        QVERIFY2(race().timer()->isActive(), "a race runs on its timer");
        QCOMPARE(race().timer()->interval(), 100);
        // The odds are drawn: the 1 ms timer sleeps on through the race.
        QVERIFY2(!bet().timer()->isActive(), "the betting window is hidden: nothing to draw");
        QTRY_COMPARE_WITH_TIMEOUT(
            boxes->texts(), QStringList{QStringLiteral("Horse 1 won!  You won the bet!")}, 3000);
        QTRY_COMPARE(score(), QStringLiteral("103"));
        QTRY_VERIFY(race().playAgainAction()->isEnabled());
        QTRY_VERIFY2(!race().timer()->isActive(), "after the settlement nothing is left to do");
        QVERIFY(!bet().timer()->isActive());

        random->addOdds(4, 7);
        race().playAgainAction()->trigger();
        QVERIFY2(bet().timer()->isActive(), "Play again wakes the 1 ms timer");
        QCOMPARE(bet().timer()->interval(), 1);
        QCOMPARE(bet().timer()->timerType(), Qt::PreciseTimer);
        QVERIFY(race().timer()->isActive());
        QCOMPARE(race().timer()->interval(), 100);
        QTRY_COMPARE(bet().controls().horse1odd->text(), QStringLiteral("4"));
        QCOMPARE(bet().controls().OutOf->text(), QStringLiteral("Out of 103"));
        QTRY_VERIFY(!bet().timer()->isActive());
        QTRY_COMPARE(race().controls().Odds->text(), QStringLiteral("7:4"));
        QTRY_VERIFY(!race().timer()->isActive());
    }

    // What the player does in the betting phase, with both timers asleep: an event that changes
    // the state wakes the race window's timer, one that changes nothing leaves it asleep. The
    // betting window's timer sleeps on: its odds are drawn, so its tick would draw nothing.
    void theSleepingTimersWakeOnlyForEventsThatChangedTheState_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("wakes");
        QTest::newRow("a stake typed") << QStringLiteral("stake") << true;
        QTest::newRow("a refused bet") << QStringLiteral("refused") << false;
        QTest::newRow("About shown") << QStringLiteral("about") << false;
    }

    void theSleepingTimersWakeOnlyForEventsThatChangedTheState()
    {
        QFETCH(QString, event);
        QFETCH(bool, wakes);
        QTRY_VERIFY(!bet().timer()->isActive() && !race().timer()->isActive());
        QLineEdit* stake = bet().controls().bet;
        if (event == QLatin1String("stake")) {
            stake->selectAll();
            QTest::keyClicks(stake, QStringLiteral("25"));
            QCOMPARE(state().bet, "25");
        } else if (event == QLatin1String("refused")) {
            stake->selectAll();
            QTest::keyClicks(stake, QStringLiteral("500"));
            QTRY_VERIFY(!bet().timer()->isActive() && !race().timer()->isActive());
            clickHorse(2);
            QCOMPARE(boxes->texts(),
                     QStringList{QStringLiteral("You do not have enough money to bet that!")});
        } else {
            race().aboutAction()->trigger();
        }
        QVERIFY(!bet().timer()->isActive());
        QCOMPARE(race().timer()->isActive(), wakes);
        // Woken, it ticks once on the new state, which that tick does not change.
        QTRY_VERIFY(!bet().timer()->isActive() && !race().timer()->isActive());
        QVERIFY(bet().isVisible());
        QCOMPARE(bet().controls().horse1odd->text(), QStringLiteral("10"));
    }

    void aTickInWhichNothingChangedWritesNoControl()
    {
        stopTimers();
        windows->betTimerTick();
        windows->raceTimerTick();
        QLabel* odds = race().controls().Odds;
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
