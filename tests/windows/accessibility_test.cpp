#include "accessibility/accessibleinterfaces.h"
#include "accessibility/labelledmessagebox.h"
#include "desktop/keyopenedwindows.h"
#include "tests/support/messageboxes.h"
#include "tests/support/scriptedrandom.h"
#include "tests/support/typing.h"
#include "tests/support/windowsfixture.h"
#include "windows/aboutwindow.h"
#include "windows/betform.h"
#include "windows/gamewindows.h"
#include "windows/messagebox.h"
#include "windows/racewindow.h"
#include "windows/spokenstate.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <climits>
#include <memory>

using namespace canterly;
using canterly::testing::MessageBoxes;
using canterly::testing::ScriptedRandom;
using canterly::testing::typeOver;

// Calls back as a modal box blocks the window watched.
class BlockWatch final : public QObject
{
public:
    BlockWatch(QWidget* window, std::function<void()> blocked) : m_blocked(std::move(blocked))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            m_blocked();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_blocked;
};

// What assistive technologies read from the game's windows: the text boxes' texts and their
// attributes, and the labels that tell the odds, the score and the race.

class AccessibilityTest : public QObject, private testing::WindowsFixture
{
    Q_OBJECT

private:
    std::unique_ptr<MessageBoxes> boxes;

    static QString description(QWidget* widget)
    {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
    }
    // The texts of the labels that label the control, which a screen reader says and shows in
    // place of its name, in no fixed order: several are joined by " + ".
    static QString spokenLabel(QWidget* widget)
    {
        const auto labels =
            QAccessible::queryAccessibleInterface(widget)->relations(QAccessible::Label);
        QStringList names;
        for (const auto& label : labels)
            names << label.first->text(QAccessible::Name);
        return names.join(QStringLiteral(" + "));
    }
    // What a screen reader hears while the race window's controls have the focus: each one's
    // label is the report before the control's name, or its caption when there is no report.
    QString raceReport()
    {
        const RaceWindow::Controls& controls = race().controls();
        const QString score = spokenLabel(controls.Money);
        const QString caption = QStringLiteral("Your score");
        if (score == caption)
            return {};
        for (QWidget* picture : {controls.pHorse1, controls.pHorse2}) {
            if (spokenLabel(picture) != score)
                return QStringLiteral("the race window's controls tell different reports: %1 / %2")
                    .arg(score, spokenLabel(picture));
        }
        return score;
    }

    // What Orca says and brailles for a control's label and name. Orca 43 reads a label that is
    // no plain label by its text, and says a text or check box by its label alone, an image or a
    // button by its label and its name unless each word of the name is in the label. Orca 48 reads
    // a label by its name and says it and the control's name unless one holds the other and has
    // more than three words, or they are 70 % alike.
    static QString labelsAsRead(QWidget* control, bool byText)
    {
        QStringList texts;
        for (const auto& [label, relation] :
             QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label)) {
            QAccessibleTextInterface* text = label->textInterface();
            const bool plainLabel = label->role() == QAccessible::StaticText;
            texts << (byText && text && !plainLabel ? text->text(0, text->characterCount())
                                                    : label->text(QAccessible::Name));
        }
        return texts.join(QLatin1Char(' '));
    }
    static QStringList words(const QString& text)
    {
        return text.split(QRegularExpression(QStringLiteral("[\\W_]+")), Qt::SkipEmptyParts);
    }
    static QString saidByOrca43(QWidget* control)
    {
        const QString label = labelsAsRead(control, true);
        const QString name =
            QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
        if (label.isEmpty())
            return name;
        const QAccessible::Role role = QAccessible::queryAccessibleInterface(control)->role();
        if (role != QAccessible::Graphic && role != QAccessible::Button)
            return label;
        const QStringList labelWords = words(label);
        for (const QString& word : words(name)) {
            if (!labelWords.contains(word))
                return label + QLatin1Char(' ') + name;
        }
        return label;
    }
    static QString saidByOrca48(QWidget* control)
    {
        const QString label = labelsAsRead(control, false);
        const QString name =
            QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
        if (label.isEmpty() || name.isEmpty())
            return label.isEmpty() ? name : label;
        const auto holds = [](const QString& longer, const QString& shorter) {
            return longer.contains(shorter) && words(shorter).size() > 3;
        };
        if (holds(label, name) || holds(name, label))
            return name.size() < label.size() ? label : name;
        // Orca 48 measures likeness with Python's SequenceMatcher; the texts here are either
        // the same or far apart, so sameness stands for it.
        if (label.compare(name, Qt::CaseInsensitive) == 0)
            return name;
        return label + QLatin1Char(' ') + name;
    }
    QWidget* announcer()
    {
        return race().findChild<QWidget*>(QLatin1String(notificationObjectName));
    }
    QString announced() { return announcedIn(&race()); }
    // What a screen reader reads of the notification in the window: the labels inside it, which
    // it says and shows on the braille line; nothing while it is hidden.
    static QString announcedIn(QWidget* window)
    {
        auto* shown = window->findChild<QWidget*>(QLatin1String(notificationObjectName));
        if (!shown || !shown->isVisible())
            return {};
        QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(shown);
        if (notification->role() != QAccessible::Notification)
            return QStringLiteral("(no notification)");
        QStringList labels;
        for (int index = 0; index < notification->childCount(); ++index) {
            QAccessibleInterface* child = notification->child(index);
            if (child->role() == QAccessible::StaticText && !child->state().invisible)
                labels << child->text(QAccessible::Name);
        }
        return labels.join(QLatin1Char(' '));
    }

    // What a screen reader asks of every object it meets: names, places, states, texts.
    static void readAll(QAccessibleInterface* object, int depth = 0)
    {
        if (!object || !object->isValid() || depth > 12)
            return;
        object->text(QAccessible::Name);
        object->text(QAccessible::Description);
        object->rect();
        object->state();
        object->relations(QAccessible::AllRelations);
        if (QAccessibleTextInterface* text = object->textInterface())
            text->text(0, text->characterCount());
        for (int index = 0; index < object->childCount(); ++index)
            readAll(object->child(index), depth + 1);
    }
    static void readAllWindows()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                readAll(QAccessible::queryAccessibleInterface(window));
    }

    // The interfaces registered now. Qt hands out ids in increasing order from 2^31 and frees
    // an object's ids with it, so the ones up to that of a new interface are all there can be.
    static int registeredInterfaces()
    {
        QWidget probe;
        const QAccessible::Id newest =
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(&probe));
        int count = 0;
        for (QAccessible::Id id = QAccessible::Id(INT_MAX) + 1; id < newest; ++id)
            count += QAccessible::accessibleInterface(id) ? 1 : 0;
        return count;
    }

    // One race on horse 1 as a screen reader follows it: every window read at the bet, at
    // each tick, with the result up and after it; then Play again.
    void playReadRace()
    {
        random->addOdds(8, 3);
        windows->betTimerTick();
        random->addSpeeds(2, 8, 1, 3);
        readAllWindows();
        clickHorse(1);
        for (int tick = 0; tick < 100 && raceRuns(state()); ++tick) {
            windows->raceTimerTick();
            readAllWindows();
        }
        readAllWindows();
        windows->raceTimerTick(); // "Play again" is available again
        race().playAgainAction()->trigger();
    }

private Q_SLOTS:
    void init()
    {
        QAccessible::setActive(false);
        random = std::make_unique<ScriptedRandom>();
        random->addOdds(8, 3);
        boxes = std::make_unique<MessageBoxes>();
        windows = std::make_unique<GameWindows>(*random);
        stopTimers();
    }

    void cleanup()
    {
        windows.reset();
        boxes.reset();
        random.reset();
        QAccessible::setActive(false);
    }

    // Orca speaks a box's text up to the end of the attribute run at the caret: a run that ends
    // before the text does cuts the number it says ("1" for 10).
    void theTextBoxesAttributesCoverTheirWholeText_data()
    {
        QTest::addColumn<bool>("stakeBox");
        QTest::addColumn<QString>("text");
        QTest::newRow("stake 10") << true << QStringLiteral("10");
        QTest::newRow("stake 500") << true << QStringLiteral("500");
        QTest::newRow("stake typed as text") << true << QStringLiteral("12abc");
        QTest::newRow("empty stake") << true << QString();
        QTest::newRow("score 80") << false << QStringLiteral("80");
        QTest::newRow("score 116.67") << false << QStringLiteral("116.67");
        QTest::newRow("score -999.99") << false << QStringLiteral("-999.99");
    }

    void theTextBoxesAttributesCoverTheirWholeText()
    {
        QFETCH(bool, stakeBox);
        QFETCH(QString, text);
        GameState values;
        (stakeBox ? values.bet : values.Money) = text.toStdString();
        windows = std::make_unique<GameWindows>(*random, values);
        QLineEdit* box = stakeBox ? bet().controls().bet : race().controls().Money;
        QCOMPARE(box->text(), text);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        QVERIFY(accessible);
        QAccessibleTextInterface* textInterface = accessible->textInterface();
        QVERIFY(textInterface);
        const int length = static_cast<int>(text.size());
        QCOMPARE(textInterface->characterCount(), length);
        QCOMPARE(textInterface->text(0, length), text);
        QCOMPARE(accessible->text(QAccessible::Value), text);
        for (int offset = 0; offset <= length; ++offset) {
            int start = -1;
            int end = -1;
            textInterface->attributes(offset, &start, &end);
            QVERIFY2(start == 0 && end == length,
                     qPrintable(QStringLiteral("the run at offset %1 of '%2' is %3 to %4")
                                    .arg(offset)
                                    .arg(text)
                                    .arg(start)
                                    .arg(end)));
        }
    }

    void theTextBoxesKeepTheirRoleStatesAndNames()
    {
        QAccessibleInterface* stake = QAccessible::queryAccessibleInterface(bet().controls().bet);
        QAccessibleInterface* score =
            QAccessible::queryAccessibleInterface(race().controls().Money);
        for (QAccessibleInterface* box : {stake, score}) {
            QCOMPARE(box->role(), QAccessible::EditableText);
            QVERIFY(box->state().focusable);
            QVERIFY(box->editableTextInterface());
        }
        QCOMPARE(stake->text(QAccessible::Name), QStringLiteral("Place your Bet:"));
        QCOMPARE(score->text(QAccessible::Name), QStringLiteral("Your score"));
        QVERIFY(!stake->state().readOnly);
        QVERIFY(stake->state().editable);
        // Typing into the score changes nothing, and the states agree.
        QVERIFY(score->state().readOnly);
        QVERIFY(!score->state().editable);
        // The caret and the selection are the box's own.
        QAccessibleTextInterface* text = stake->textInterface();
        QVERIFY(text);
        bet().controls().bet->setSelection(0, 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(text->selectionCount(), 1);
        QCOMPARE(std::pair(start, end), std::pair(0, 1));
        text->setCursorPosition(2);
        QCOMPARE(bet().controls().bet->cursorPosition(), 2);
        QCOMPARE(text->selectionCount(), 0);
    }

    // The speed boxes are hidden; what they hold tells the winner before the race shows it.
    void theHiddenSpeedBoxesExposeNoText()
    {
        bet().timer()->stop();
        windows->betTimerTick();
        random->addSpeeds(5, 8, 2, 3);
        clickHorse(1);
        windows->raceTimerTick();
        QCOMPARE(state().Text1, "5");
        for (QLineEdit* speed : {race().controls().Text1, race().controls().Text2}) {
            QVERIFY(speed->isHidden());
            QAccessibleInterface* box = QAccessible::queryAccessibleInterface(speed);
            QVERIFY(box);
            QVERIFY(box->state().invisible);
            QCOMPARE(box->text(QAccessible::Value), QString());
            QCOMPARE(box->text(QAccessible::Name), QString());
            QVERIFY(!box->textInterface());
            QVERIFY(!box->editableTextInterface());
        }
    }

    void theRaceWindowOpensWithTheFocusOnTheScore()
    {
        QCOMPARE(race().focusWidget(), race().controls().Money);
    }

    void nothingIsLabelledWhileNoAssistiveTechnologyIsActive()
    {
        windows->betTimerTick();
        QCOMPARE(bet().controls().horse1odd->text(), QStringLiteral("8"));
        for (QWidget* control :
             {static_cast<QWidget*>(bet().horseBox(1)), static_cast<QWidget*>(bet().horseBox(2)),
              static_cast<QWidget*>(bet().controls().bet),
              static_cast<QWidget*>(race().controls().Money)})
            QCOMPARE(control->accessibleDescription(), QString());
        QCOMPARE(spokenLabel(bet().horseBox(1)), QString());
        QCOMPARE(spokenLabel(bet().horseBox(2)), QString());
        // The text boxes have the captions next to and around them only.
        QCOMPARE(spokenLabel(bet().controls().bet),
                 QStringLiteral("Place your Bet: + Place your bet"));
        QCOMPARE(spokenLabel(race().controls().Money), QStringLiteral("Your score"));
    }

    // The labels follow every draw and every score, also when the assistive technology comes
    // after them; the controls keep their names, and nothing is said twice as a description.
    void theHorseBoxesTellTheirOddsAndTheStakeBoxTheScore()
    {
        windows->betTimerTick();
        QAccessible::setActive(true);
        QCOMPARE(spokenLabel(bet().horseBox(1)), QStringLiteral("Horse 1 will win, odds 8"));
        QCOMPARE(spokenLabel(bet().horseBox(2)), QStringLiteral("Horse 2 will win, odds 3"));
        QCOMPARE(spokenLabel(bet().controls().bet), QStringLiteral("Your score: 100."));
        for (QWidget* control :
             {static_cast<QWidget*>(bet().horseBox(1)), static_cast<QWidget*>(bet().horseBox(2)),
              static_cast<QWidget*>(bet().controls().bet)})
            QCOMPARE(description(control), QString());
        QCOMPARE(QAccessible::queryAccessibleInterface(bet().horseBox(1))->text(QAccessible::Name),
                 QStringLiteral("Horse 1 will win"));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(bet().controls().bet)->text(QAccessible::Name),
            QStringLiteral("Place your Bet:"));
        // Nothing on the screen changes.
        QCOMPARE(bet().horseBox(1)->text(), QStringLiteral("Horse 1 will win"));

        random->addSpeeds(5, 8, 2, 3);
        clickHorse(1);
        runTheRace();
        QCOMPARE(state().Money, "103.75");
        QCOMPARE(spokenLabel(bet().controls().bet), QStringLiteral("Your score: 103.75."));

        random->addOdds(10, 2);
        windows->raceTimerTick(); // "Play again" is available again
        race().playAgainAction()->trigger();
        windows->betTimerTick();
        QCOMPARE(bet().controls().horse1odd->text(), QStringLiteral("10"));
        QCOMPARE(spokenLabel(bet().horseBox(1)), QStringLiteral("Horse 1 will win, odds 10"));
        QCOMPARE(spokenLabel(bet().horseBox(2)), QStringLiteral("Horse 2 will win, odds 2"));
    }

    // Each control's name is said once, with its label, by Orca 43 and 48 alike.
    void everyControlIsSaidWithItsNameOnce()
    {
        QAccessible::setActive(true);
        windows->betTimerTick();
        const auto check = [](QWidget* control, const QString& expected) {
            QCOMPARE(saidByOrca43(control), expected);
            QCOMPARE(saidByOrca48(control), expected);
        };
        check(bet().controls().bet, QStringLiteral("Your score: 100. Place your Bet:"));
        check(bet().horseBox(1), QStringLiteral("Horse 1 will win, odds 8"));
        random->addSpeeds(2, 8, 1, 3);
        clickHorse(2);
        QVERIFY(raceRuns(state()));
        check(race().controls().Money,
              QStringLiteral("Racing. Your bet: 10 on Horse 2, odds 3 to 8. Your score"));
        check(race().controls().pHorse2,
              QStringLiteral("Racing. Your bet: 10 on Horse 2, odds 3 to 8. Horse 2"));
        check(race().controls().pHorse1,
              QStringLiteral("Racing. Your bet: 10 on Horse 2, odds 3 to 8. Horse 1"));
        runTheRace();
        check(race().controls().Money, QStringLiteral("Your score"));
    }

    // A report at the start, the leader once the start has been heard if the race is long
    // enough to report it before the result, and the new score once the result was dismissed,
    // unless the focus is on the score box, which says it itself.
    void theRaceIsReportedFromItsStartToTheNewScore_data()
    {
        QTest::addColumn<int>("horse");
        QTest::addColumn<int>("speed1");
        QTest::addColumn<int>("speed2");
        QTest::addColumn<bool>("focusOnScore");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<QString>("score");
        // 88 moving ticks: half way at 60, three quarters at 84.
        QTest::newRow("slowest race, lost, focus on a horse")
            << 2 << 2 << 1 << false
            << QStringList{
                   QStringLiteral("Racing. Your bet: 10 on Horse 2, odds 3 to 8."),
                   QStringLiteral("Horse 1 ahead, half way."),
                   QStringLiteral("Your score: 90"),
               }
            << QStringLiteral("90");
        QTest::newRow("slowest race, lost, focus on the score")
            << 2 << 2 << 1 << true
            << QStringList{
                   QStringLiteral("Racing. Your bet: 10 on Horse 2, odds 3 to 8."),
                   QStringLiteral("Horse 1 ahead, half way."),
               }
            << QStringLiteral("90");
        // 22 moving ticks: the start still being said when the result comes.
        QTest::newRow("fast race, won, focus on a horse")
            << 1 << 8 << 3 << false
            << QStringList{
                   QStringLiteral("Racing. Your bet: 10 on Horse 1, odds 8 to 3."),
                   QStringLiteral("Your score: 103.75"),
               }
            << QStringLiteral("103.75");
    }

    void theRaceIsReportedFromItsStartToTheNewScore()
    {
        QFETCH(int, horse);
        QFETCH(int, speed1);
        QFETCH(int, speed2);
        QFETCH(bool, focusOnScore);
        QFETCH(QStringList, reports);
        QFETCH(QString, score);
        QAccessible::setActive(true);
        windows->betTimerTick();
        random->addSpeeds(speed1, 8, speed2, 3);
        QStringList heard;
        int ticksSinceReport = 0;
        int shortestGap = 1000;
        int lastReportTick = 0;
        int ticksRun = 0;
        // Each source is heard when it changes: the focused control's label, and the
        // announcer as it is shown with a new text.
        QString described;
        QString announced;
        const auto hear = [&](QString& last, const QString& report) {
            if (report == last)
                return;
            last = report;
            if (report.isEmpty())
                return;
            heard << report;
            if (heard.size() > 1 && state().Racing == "Racing")
                shortestGap = std::min(shortestGap, ticksSinceReport);
            ticksSinceReport = 0;
            if (state().Racing == "Racing")
                lastReportTick = ticksRun;
        };
        const auto listen = [&] {
            hear(described, raceReport());
            hear(announced, this->announced());
        };
        QCheckBox* box = bet().horseBox(horse);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(race().isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&race()));
        (focusOnScore ? static_cast<QWidget*>(race().controls().Money)
                      : static_cast<QWidget*>(race().controls().pHorse1))
            ->setFocus();
        listen();
        // The start's report leaves the controls while the result is up, not under the focus
        // once it is dismissed.
        QStringList describedWithTheResult;
        boxes->whileOpen = [&] {
            listen();
            // After the box's own events, which take the focus from the race window.
            const bool cleared = QTest::qWaitFor([&] { return raceReport().isEmpty(); }, 1000);
            Q_UNUSED(cleared); // what it shows then is compared below
            describedWithTheResult << raceReport();
        };
        for (int tick = 0; tick < 100 && raceRuns(state()); ++tick) {
            windows->raceTimerTick();
            ++ticksSinceReport;
            ++ticksRun;
            listen();
        }
        const int raceTicks = ticksRun;
        QCOMPARE(race().controls().Money->text(), score);
        QVERIFY(QTest::qWaitForWindowActive(&race()));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        listen();
        QCOMPARE(heard, reports);
        QCOMPARE(describedWithTheResult, QStringList{QString()});
        QVERIFY2(shortestGap >= SpokenState::ticksBetweenReports,
                 qPrintable(QStringLiteral("two reports %1 ticks apart").arg(shortestGap)));
        if (lastReportTick > 0)
            QVERIFY2(raceTicks - lastReportTick >= SpokenState::ticksClearOfTheResult,
                     qPrintable(QStringLiteral("a report %1 ticks before the result")
                                    .arg(raceTicks - lastReportTick)));
    }

    // Orca speaks a notification as it comes on screen, wherever the focus is: each report of
    // the leader shows the announcer anew, a widget of no size, with the report as its label.
    void theLeadersReportsAreAnnouncedAsNotifications()
    {
        windows->betTimerTick();
        random->addSpeeds(2, 8, 1, 3);
        clickHorse(1);
        for (int tick = 0; tick < 5; ++tick)
            windows->raceTimerTick();
        QVERIFY2(!announcer(), "an announcer was made while no assistive technology was active");

        // A screen reader that comes in the middle of the race hears the bet and the odds first,
        // and the leader once that has been said.
        QAccessible::setActive(true);
        QCOMPARE(raceReport(), QStringLiteral("Racing. Your bet: 10 on Horse 1, odds 8 to 3."));
        QStringList announced;
        for (int tick = 0; tick < 100 && raceRuns(state()); ++tick) {
            windows->raceTimerTick();
            const QString now = this->announced();
            if (!now.isEmpty() && (announced.isEmpty() || announced.constLast() != now))
                announced << now;
        }
        QCOMPARE(announced,
                 QStringList{QStringLiteral("Horse 1 ahead, three quarters of the way.")});
        auto* announcer = this->announcer();
        QVERIFY2(!announcer->isVisible(), "the announcer stays shown after the race");
        QVERIFY(announcer->size().isEmpty());
        QCOMPARE(announcer->focusPolicy(), Qt::NoFocus);
        // The text is the notification's one label, not its name: Orca 43 shows the labels on the
        // braille line unless they repeat the name.
        QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(announcer);
        QCOMPARE(notification->role(), QAccessible::Notification);
        QCOMPARE(notification->text(QAccessible::Name), QString());
        QCOMPARE(notification->childCount(), 1);
        QCOMPARE(notification->child(0)->role(), QAccessible::StaticText);
        QCOMPARE(notification->child(0)->relations(QAccessible::AllRelations).size(), 0);
    }

    // The penalty during the race: the score announced when the focus is elsewhere, the start's
    // report kept on the controls while the race runs.
    // A message over the race has the focus: the leader is not reported behind it, where it
    // would come before or cut off the message.
    void noLeaderIsReportedBehindAMessageBox()
    {
        QAccessible::setActive(true);
        windows->betTimerTick();
        random->addSpeeds(2, 8, 1, 3); // 88 moving ticks: reports due from tick 65
        clickHorse(1);
        QStringList behindTheBox;
        boxes->whileOpen = [&] {
            for (int tick = 0; tick < 100 && !finishReached(state()); ++tick) {
                windows->raceTimerTick();
                if (const QString now = announced(); !now.isEmpty())
                    behindTheBox << now;
            }
        };
        QTest::mouseClick(race().controls().Money, Qt::LeftButton);
        QCOMPARE(boxes->texts(),
                 QStringList{QStringLiteral(
                     "So your tryin to cheat, ay!  Well your losin ten points for that")});
        QCOMPARE(behindTheBox, QStringList{});
    }

    void aNewScoreDuringTheRaceIsAnnounced()
    {
        QAccessible::setActive(true);
        windows->betTimerTick();
        random->addSpeeds(2, 8, 1, 3);
        clickHorse(1);
        QVERIFY(QTest::qWaitForWindowActive(&race()));
        race().controls().pHorse2->setFocus();
        windows->raceTimerTick();
        race().scoreClicked();
        QVERIFY(QTest::qWaitForWindowActive(&race()));
        QTRY_VERIFY(announcer() && announcer()->isVisible());
        QCOMPARE(announced(), QStringLiteral("Your score: 90"));
        QCOMPARE(raceReport(), QStringLiteral("Racing. Your bet: 10 on Horse 1, odds 8 to 3."));
    }

    // Each race's message box, its children and the announcements are read and destroyed:
    // their interfaces must go with them, or memory grows with every race under a reader.
    void theInterfacesReadDoNotPileUpOverRaces()
    {
        QAccessible::setActive(true);
        boxes->whileOpen = [] {
            readAll(QAccessible::queryAccessibleInterface(QApplication::activeModalWidget()));
        };
        for (int race = 0; race < 3; ++race)
            playReadRace();
        const int afterFewRaces = registeredInterfaces();
        QVERIFY(afterFewRaces > 0);
        for (int race = 0; race < 30; ++race)
            playReadRace();
        QCOMPARE(boxes->seen().size(), 33);
        QCOMPARE(registeredInterfaces(), afterFewRaces);
    }

    // The announcer shown with the race window again would say the last race's report at the
    // next bet.
    void theNextRaceOpensWithNoReportOfTheLast()
    {
        QAccessible::setActive(true);
        windows->betTimerTick();
        random->addSpeeds(2, 8, 1, 3);
        clickHorse(1);
        QVERIFY(QTest::qWaitForWindowActive(&race()));
        race().controls().Money->setFocus();
        runTheRace();
        QVERIFY(announcer());
        auto* lastAnnounced = announcer()->findChild<QLabel*>();
        QVERIFY(lastAnnounced && lastAnnounced->text().startsWith(QLatin1String("Horse 1 ahead")));

        random->addOdds(10, 2);
        windows->raceTimerTick(); // "Play again" is available again
        race().playAgainAction()->trigger();
        windows->betTimerTick();
        random->addSpeeds(2, 10, 1, 2);
        clickHorse(1);
        QVERIFY(race().isVisible());
        QVERIFY2(
            !announcer()->isVisible(),
            qPrintable(
                QStringLiteral("the new race opens announcing '%1'").arg(lastAnnounced->text())));
        QCOMPARE(raceReport(), QStringLiteral("Racing. Your bet: 10 on Horse 1, odds 10 to 2."));
    }

    // A window that a message box opens over is inactive to a screen reader while the box blocks
    // it (and says so as the box opens, before the box is shown, which the Orca test hears), so
    // that what is still being said of the window gives way to the box's text; it is active
    // again once it has the keyboard back.
    void aWindowTellsItIsInactiveBeforeAMessageBoxOverItShows_data()
    {
        QTest::addColumn<bool>("overRace");
        QTest::newRow("the refusal over the betting window") << false;
        QTest::newRow("the penalty over the race window") << true;
    }

    void aWindowTellsItIsInactiveBeforeAMessageBoxOverItShows()
    {
        QFETCH(bool, overRace);
        QAccessible::setActive(true);
        windows->betTimerTick();
        random->addSpeeds(2, 8, 1, 3);
        if (overRace)
            clickHorse(1);
        else
            bet().controls().bet->setText(QStringLiteral("500"));
        QWidget* window = overRace ? static_cast<QWidget*>(&race()) : &bet();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // As the box blocks the window, it is still the window that has the keyboard.
        QStringList asBlocked;
        BlockWatch watch(window, [&] {
            asBlocked << (window->isActiveWindow() ? QStringLiteral("has the keyboard")
                                                   : QStringLiteral("has not the keyboard"))
                      << (QAccessible::queryAccessibleInterface(window)->state().active
                              ? QStringLiteral("active")
                              : QStringLiteral("inactive"));
        });
        bool activeUnderTheBox = true;
        boxes->whileOpen = [&] {
            activeUnderTheBox = QAccessible::queryAccessibleInterface(window)->state().active;
        };
        if (overRace)
            QTest::mouseClick(race().controls().Money, Qt::LeftButton);
        else
            clickHorse(1);
        QCOMPARE(boxes->seen().size(), 1);
        QCOMPARE(asBlocked,
                 (QStringList{QStringLiteral("has the keyboard"), QStringLiteral("inactive")}));
        QVERIFY2(!activeUnderTheBox, "the window under the box reports itself active");
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(QAccessible::queryAccessibleInterface(window)->state().active);
    }

    // A screen reader breaks off a message at every key press: a key pressed in the box that
    // leaves it open has its text told again once the key is up, by a notification inside the
    // box (said after the key's echo); a key that closes the box, or one pressed before the box
    // came, tells nothing, and nothing is told while no assistive technology is active.
    void aMessageIsToldAgainOnceAKeyThatLeavesItOpenIsUp_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pressedInTheBox");
        QTest::addColumn<bool>("screenReader");
        QTest::addColumn<QString>("expected");
        const int none = Qt::NoModifier;
        QTest::newRow("Down") << int(Qt::Key_Down) << none << true << true << "told";
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << true << true << "told";
        QTest::newRow("a letter") << int(Qt::Key_A) << none << true << true << "told";
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << none << true << true << "told";
        QTest::newRow("Ctrl+C, which copies the text")
            << int(Qt::Key_C) << int(Qt::ControlModifier) << true << true << "told";
        QTest::newRow("Alt+O") << int(Qt::Key_O) << int(Qt::AltModifier) << true << true << "told";
        QTest::newRow("Return") << int(Qt::Key_Return) << none << true << true << "closed";
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << true
                               << "closed";
        QTest::newRow("Escape") << int(Qt::Key_Escape) << none << true << true << "closed";
        QTest::newRow("Space") << int(Qt::Key_Space) << none << true << true << "closed";
        QTest::newRow("Down pressed before the box came")
            << int(Qt::Key_Down) << none << false << true << "silent";
        QTest::newRow("Down with no screen reader")
            << int(Qt::Key_Down) << none << true << false << "silent";
    }

    void aMessageIsToldAgainOnceAKeyThatLeavesItOpenIsUp()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, pressedInTheBox);
        QFETCH(bool, screenReader);
        QFETCH(QString, expected);
        boxes.reset(); // this test closes its box itself
        QAccessible::setActive(screenReader);
        KeyOpenedWindows keys(nullptr, [screenReader] { return screenReader; });
        const WhenKeyIsUp whenKeyIsUp = [&keys](std::function<void()> close) {
            keys.open(std::move(close));
        };
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto pressed = static_cast<Qt::Key>(key);
        const auto held = static_cast<Qt::KeyboardModifiers>(modifiers);
        if (!pressedInTheBox)
            QTest::keyPress(&window, pressed, held);
        const QString text = QStringLiteral("Horse 2 won!  You lost the bet!");
        QString atThePress = QStringLiteral("(not pressed)");
        QString outcome = QStringLiteral("(the box never came)");
        bool checked = false;
        QTimer::singleShot(0, [&] {
            QPointer box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            QAccessible::setActive(screenReader);          // which the box hears of as it is up
            QWidget* focus = box->button(QMessageBox::Ok); // as on screen
            if (pressedInTheBox)
                QTest::keyPress(focus, pressed, held);
            atThePress = announcedIn(box);
            QTest::keyRelease(focus, pressed, held);
            QTimer::singleShot(0, [&, box] { // once the box has acted on the release
                checked = true;
                QMessageBox* const open = box.data();
                if (open == nullptr || !open->isVisible()) {
                    outcome = QStringLiteral("closed");
                    return;
                }
                const QString told = announcedIn(open);
                outcome = told.isEmpty() ? QStringLiteral("silent")
                          : told == text ? QStringLiteral("told")
                                         : QStringLiteral("told \"%1\"").arg(told);
                open->button(QMessageBox::Ok)->click();
            });
        });
        showMessageBox(&window, text, nullptr, whenKeyIsUp);
        QTRY_VERIFY(checked); // a box closed by the key returns before the check
        QCOMPARE(atThePress, QString());
        QCOMPARE(outcome, expected);
    }

    // Orca says a frame's name and its focused control only: the About window's text is the
    // label of its Done button, which has the focus, said and brailled once with the button.
    void theAboutWindowTellsItsTextWithItsButton()
    {
        race().aboutAction()->trigger();
        AboutWindow* about = windows->aboutWindow();
        QVERIFY(about && about->isVisible());
        auto* done = about->findChild<QPushButton*>();
        const QString text =
            QStringLiteral("This program was made by Orvandel.  I hope you enjoy my program. "
                           "Send your comments to: orvandel@example.com Enjoy!");
        QCOMPARE(saidByOrca43(done), text + QStringLiteral(" Done"));
        QCOMPARE(saidByOrca48(done), text + QStringLiteral(" Done"));
        QCOMPARE(description(done), QString()); // else said twice
        QCOMPARE(QAccessible::queryAccessibleInterface(done)->text(QAccessible::Name),
                 QStringLiteral("Done"));
    }

    // Orca says an alert's label and shows it on the braille line: the message box is labelled
    // by its text, and the text, which labels it, is not one of its other texts.
    void aMessageBoxIsLabelledByItsText()
    {
        QAccessible::setActive(true);
        windows->betTimerTick();
        typeOver(bet().controls().bet, QStringLiteral("500"));
        QStringList labels;
        QStringList labelled;
        boxes->whileOpen = [&] {
            QAccessibleInterface* box =
                QAccessible::queryAccessibleInterface(QApplication::activeModalWidget());
            QCOMPARE(box->role(), QAccessible::AlertMessage);
            for (const auto& [label, relation] : box->relations(QAccessible::Label)) {
                labels << label->text(QAccessible::Name);
                for (const auto& [target, back] : label->relations(QAccessible::Labelled))
                    labelled << target->text(QAccessible::Name);
            }
        };
        clickHorse(1);
        QCOMPARE(boxes->texts(),
                 QStringList{QStringLiteral("You do not have enough money to bet that!")});
        QCOMPARE(labels, boxes->texts());
        QCOMPARE(labelled, QStringList{QStringLiteral("Canterly")});
    }

    // Qt asks for a box's interface when it likes and keeps the first it gets: Qt 6.4 at exec(),
    // Qt 6.8 at setWindowTitle(). The box is labelled by its text however early that is.
    void aMessageBoxIsLabelledByItsTextHoweverEarlyQtAsks_data()
    {
        QTest::addColumn<int>("askedAt");
        QTest::newRow("as it is made") << 0;
        QTest::newRow("at its title") << 1;
        QTest::newRow("at its text") << 2;
        QTest::newRow("once labelled") << 3;
    }

    void aMessageBoxIsLabelledByItsTextHoweverEarlyQtAsks()
    {
        QFETCH(int, askedAt);
        QAccessible::setActive(true);
        presentMessageBoxesByTheirText();
        const QString text = QStringLiteral("Horse 2 won!  You lost the bet!");
        QMessageBox box;
        const auto ask = [&](int stage) {
            if (stage == askedAt)
                QAccessible::queryAccessibleInterface(&box);
        };
        ask(0);
        box.setWindowTitle(QStringLiteral("Canterly"));
        ask(1);
        box.setText(text);
        ask(2);
        labelMessageBoxByItsText(box);
        ask(3);
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(&box);
        QCOMPARE(interface->role(), QAccessible::AlertMessage);
        QStringList labels;
        for (const auto& [label, relation] : interface->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        QCOMPARE(labels, QStringList{text});
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
