#include "accessibility/accessibletext.h"
#include "layout/layout.h"
#include "tests/support/messageboxes.h"
#include "tests/support/scriptedrandom.h"
#include "tests/support/windowsfixture.h"
#include "windows/betform.h"
#include "windows/gamewindows.h"
#include "windows/racewindow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

using namespace canterly;
using canterly::testing::MessageBoxes;
using canterly::testing::ScriptedRandom;

namespace {

// Ends the test program with a message when a call it watches does not return in time: a call
// that loops fails the test instead of hanging it.
class Watchdog
{
public:
    static constexpr auto deadline = std::chrono::seconds(10); // on a loaded machine, too

    Watchdog()
        : m_thread([this] {
              std::unique_lock lock(m_mutex);
              while (!m_stopping) {
                  if (m_watching && std::chrono::steady_clock::now() > m_due) {
                      std::fprintf(stderr, "FAIL: no answer within %lld s: %s\n",
                                   static_cast<long long>(deadline.count()), m_call.c_str());
                      std::fflush(stderr);
                      std::_Exit(EXIT_FAILURE);
                  }
                  m_wake.wait_for(lock, std::chrono::milliseconds(50));
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Runs the call, which the text names for the failure.
    template <typename Call> auto watch(const QString& what, Call call)
    {
        {
            std::lock_guard lock(m_mutex);
            m_call = what.toStdString();
            m_due = std::chrono::steady_clock::now() + deadline;
            m_watching = true;
        }
        struct Done
        {
            Watchdog* dog;
            ~Done()
            {
                std::lock_guard lock(dog->m_mutex);
                dog->m_watching = false;
            }
        } done{this};
        return call();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_call;
    std::chrono::steady_clock::time_point m_due;
    bool m_watching = false;
    bool m_stopping = false;
    std::thread m_thread;
};

const char* boundaryName(QAccessible::TextBoundaryType boundary)
{
    switch (boundary) {
    case QAccessible::CharBoundary:
        return "char";
    case QAccessible::WordBoundary:
        return "word";
    case QAccessible::SentenceBoundary:
        return "sentence";
    case QAccessible::ParagraphBoundary:
        return "paragraph";
    case QAccessible::LineBoundary:
        return "line";
    case QAccessible::NoBoundary:
        return "no boundary";
    }
    return "?";
}

constexpr QAccessible::TextBoundaryType boundaries[] = {
    QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary,
};

const char* placeName(SegmentPlace place)
{
    return place == SegmentPlace::At ? "at" : place == SegmentPlace::Before ? "before" : "after";
}

} // namespace

Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)
Q_DECLARE_METATYPE(SegmentPlace)

// What an assistive technology may ask of and do to the game's text boxes and check boxes,
// whatever it asks: every query answered at once and right, every edit bounded as typing is,
// every action back to the caller before the rule it triggers opens a message.
class AccessibleTextTest : public QObject, private testing::WindowsFixture
{
    Q_OBJECT

private:
    Watchdog watchdog;
    std::unique_ptr<MessageBoxes> boxes;

    QLineEdit* stakeBox() { return bet().controls().bet; }

    QLineEdit* textBox(const QString& name)
    {
        if (name == QLatin1String("stake"))
            return stakeBox();
        if (name == QLatin1String("score"))
            return race().controls().Money;
        return nullptr;
    }

    static QAccessibleEditableTextInterface* editable(QLineEdit* box)
    {
        return QAccessible::queryAccessibleInterface(box)->editableTextInterface();
    }

private Q_SLOTS:
    void init()
    {
        random = std::make_unique<ScriptedRandom>();
        random->addOdds(8, 3);
        boxes = std::make_unique<MessageBoxes>();
    }

    void cleanup()
    {
        windows.reset();
        boxes.reset();
        random.reset();
    }

    // Every query at every offset from -1 to past the end, on each text box: each answers in
    // time, and its answer is the text between the offsets it gives, around the offset asked.
    void everyQueryAnswersAtOnceAtEveryOffset_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        for (const char* box : {"stake", "score"}) {
            for (const char* text : {"10", "", "7", "126.67", "-999.99", "12 abc. Def ghi! x",
                                     "  10  ", "1e+15", "\xc3\xa9t\xc3\xa9 \xf0\x9f\x90\x8e"})
                QTest::addRow("%s '%s'", box, text)
                    << QString::fromLatin1(box) << QString::fromUtf8(text);
        }
    }

    void everyQueryAnswersAtOnceAtEveryOffset()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        GameState values;
        (box == QLatin1String("stake") ? values.bet : values.Money) = text.toStdString();
        windows = std::make_unique<GameWindows>(*random, values);
        race().timer()->stop();
        bet().timer()->stop();
        QLineEdit* lineEdit = textBox(box);
        lineEdit->window()->show();
        QCOMPARE(lineEdit->text(), text);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(lineEdit);
        QAccessibleTextInterface* textInterface = accessible->textInterface();
        QVERIFY(textInterface);
        const auto length = static_cast<int>(text.size());
        QCOMPARE(textInterface->characterCount(), length);

        for (int offset = -1; offset <= length + 1; ++offset) {
            const auto where = [&](const char* query) {
                return QStringLiteral("%1 at offset %2 of the %3 box's '%4'")
                    .arg(QLatin1String(query))
                    .arg(offset)
                    .arg(box, text);
            };
            for (const QAccessible::TextBoundaryType boundary : boundaries) {
                using Query = QString (QAccessibleTextInterface::*)(
                    int, QAccessible::TextBoundaryType, int*, int*) const;
                const std::pair<const char*, Query> queries[] = {
                    {"textAtOffset", &QAccessibleTextInterface::textAtOffset},
                    {"textBeforeOffset", &QAccessibleTextInterface::textBeforeOffset},
                    {"textAfterOffset", &QAccessibleTextInterface::textAfterOffset},
                };
                for (const auto& [name, member] : queries) {
                    const Query query = member; // a lambda captures no binding in Clang 14
                    const QString call =
                        where(name) + QStringLiteral(", ") + QLatin1String(boundaryName(boundary));
                    int start = -2;
                    int end = -2;
                    const QString segment = watchdog.watch(call, [&] {
                        return (textInterface->*query)(offset, boundary, &start, &end);
                    });
                    if (start == -1 && end == -1) {
                        QVERIFY2(segment.isEmpty(), qPrintable(call));
                        continue;
                    }
                    QVERIFY2(0 <= start && start < end && end <= length,
                             qPrintable(call + QStringLiteral(": %1 to %2").arg(start).arg(end)));
                    QVERIFY2(segment == text.mid(start, end - start), qPrintable(call));
                }
            }

            int start = -2;
            int end = -2;
            watchdog.watch(where("attributes"),
                           [&] { return textInterface->attributes(offset, &start, &end); });
            QCOMPARE(std::pair(start, end), std::pair(0, length));
            QCOMPARE(watchdog.watch(where("text"), [&] { return textInterface->text(offset, -1); }),
                     text.mid(std::clamp(offset, 0, length)));
            if (offset >= 0) // an end of -1 is the end of the text
                QCOMPARE(watchdog.watch(where("text"),
                                        [&] { return textInterface->text(offset + 1, offset); }),
                         QString());
            const QRect rect = watchdog.watch(where("characterRect"),
                                              [&] { return textInterface->characterRect(offset); });
            QCOMPARE(rect.isEmpty(), offset < 0 || offset >= length);
            if (!rect.isEmpty())
                watchdog.watch(where("offsetAtPoint"),
                               [&] { return textInterface->offsetAtPoint(rect.center()); });
            watchdog.watch(where("setCursorPosition"),
                           [&] { textInterface->setCursorPosition(offset); });
            QCOMPARE(textInterface->cursorPosition(), std::clamp(offset, 0, length));
            watchdog.watch(where("setSelection"),
                           [&] { textInterface->setSelection(0, offset, offset + 2); });
            QVERIFY(textInterface->selectionCount() <= 1);
            textInterface->selection(0, &start, &end);
            QVERIFY(0 <= start && start <= end && end <= length);
            watchdog.watch(where("removeSelection"), [&] { textInterface->removeSelection(0); });
            QCOMPARE(textInterface->selectionCount(), 0);
            watchdog.watch(where("scrollToSubstring"),
                           [&] { textInterface->scrollToSubstring(offset, offset + 1); });
        }
        QCOMPARE(lineEdit->text(), text);
    }

    // The segments themselves, as a screen reader moves by them through a text on one line.
    void theSegmentsAroundAnOffset_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
        QTest::addColumn<SegmentPlace>("place");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("segment");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        const struct
        {
            const char* text;
            QAccessible::TextBoundaryType boundary;
            SegmentPlace place;
            int offset;
            const char* segment;
            int start, end;
        } cases[] = {
            // "10", End, then a word to the left: the word before the end.
            {"10", QAccessible::WordBoundary, SegmentPlace::At, 0, "10", 0, 2},
            {"10", QAccessible::WordBoundary, SegmentPlace::At, 1, "10", 0, 2},
            {"10", QAccessible::WordBoundary, SegmentPlace::At, 2, "", -1, -1},
            {"10", QAccessible::WordBoundary, SegmentPlace::At, -1, "", -1, -1},
            {"10", QAccessible::WordBoundary, SegmentPlace::Before, 2, "10", 0, 2},
            {"10", QAccessible::WordBoundary, SegmentPlace::Before, 1, "", -1, -1},
            {"10", QAccessible::WordBoundary, SegmentPlace::After, 0, "", -1, -1},
            {"10", QAccessible::WordBoundary, SegmentPlace::At, 3, "", -1, -1},
            {"10", QAccessible::CharBoundary, SegmentPlace::At, 1, "0", 1, 2},
            {"10", QAccessible::CharBoundary, SegmentPlace::At, 2, "", -1, -1},
            {"10", QAccessible::CharBoundary, SegmentPlace::Before, 2, "0", 1, 2},
            {"10", QAccessible::CharBoundary, SegmentPlace::Before, 0, "", -1, -1},
            {"10", QAccessible::CharBoundary, SegmentPlace::After, 0, "0", 1, 2},
            {"10", QAccessible::CharBoundary, SegmentPlace::After, 1, "", -1, -1},
            {"10", QAccessible::LineBoundary, SegmentPlace::At, 2, "10", 0, 2},
            {"10", QAccessible::LineBoundary, SegmentPlace::At, -1, "10", 0, 2},
            {"10", QAccessible::LineBoundary, SegmentPlace::Before, 2, "", -1, -1},
            {"10", QAccessible::LineBoundary, SegmentPlace::After, 0, "", -1, -1},
            {"10", QAccessible::ParagraphBoundary, SegmentPlace::At, 1, "10", 0, 2},
            {"10", QAccessible::NoBoundary, SegmentPlace::At, 0, "10", 0, 2},
            {"10", QAccessible::LineBoundary, SegmentPlace::At, -2, "", -1, -1},
            {"", QAccessible::LineBoundary, SegmentPlace::At, 0, "", -1, -1},
            {"", QAccessible::WordBoundary, SegmentPlace::Before, -1, "", -1, -1},
            // Words and what lies between them.
            {"12 abc. Def", QAccessible::WordBoundary, SegmentPlace::At, 4, "abc", 3, 6},
            {"12 abc. Def", QAccessible::WordBoundary, SegmentPlace::At, 2, " ", 2, 3},
            {"12 abc. Def", QAccessible::WordBoundary, SegmentPlace::Before, 4, " ", 2, 3},
            {"12 abc. Def", QAccessible::WordBoundary, SegmentPlace::After, 4, ". ", 6, 8},
            {"12 abc. Def", QAccessible::WordBoundary, SegmentPlace::Before, 11, "Def", 8, 11},
            {"126.67", QAccessible::WordBoundary, SegmentPlace::At, 4, "126.67", 0, 6},
            {"12 abc. Def", QAccessible::SentenceBoundary, SegmentPlace::At, 1, "12 abc. ", 0, 8},
            {"12 abc. Def", QAccessible::SentenceBoundary, SegmentPlace::After, 1, "Def", 8, 11},
            {"12 abc. Def", QAccessible::SentenceBoundary, SegmentPlace::Before, 9, "12 abc. ", 0,
             8},
            // A character outside the basic plane is one character of two code units.
            {"a\xf0\x9f\x90\x8e", QAccessible::CharBoundary, SegmentPlace::At, 1,
             "\xf0\x9f\x90\x8e", 1, 3},
            {"a\xf0\x9f\x90\x8e", QAccessible::CharBoundary, SegmentPlace::Before, 3,
             "\xf0\x9f\x90\x8e", 1, 3},
        };
        for (const auto& c : cases)
            QTest::addRow("'%s' %s %s %d", c.text, placeName(c.place), boundaryName(c.boundary),
                          c.offset)
                << QString::fromUtf8(c.text) << c.boundary << c.place << c.offset
                << QString::fromUtf8(c.segment) << c.start << c.end;
    }

    void theSegmentsAroundAnOffset()
    {
        QFETCH(QString, text);
        QFETCH(QAccessible::TextBoundaryType, boundary);
        QFETCH(SegmentPlace, place);
        QFETCH(int, offset);
        QFETCH(QString, segment);
        QFETCH(int, start);
        QFETCH(int, end);
        const TextSegment found =
            watchdog.watch(QStringLiteral("the segment in '%1' at %2").arg(text).arg(offset),
                           [&] { return textSegment(text, offset, boundary, place); });
        QCOMPARE(found.text, segment);
        QCOMPARE(std::pair(found.start, found.end), std::pair(start, end));
    }

    // Inserts anywhere, far past the end included: the game goes on, and the stake stays within
    // the box's limit, appended and never padded, as typing would leave it.
    void anEditByAnAssistiveTechnologyIsBoundedAsTyping_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end"); // -2: an insert at start
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("stake");
        const QString tooLong(layout::bet::stakeLength, QLatin1Char('5'));
        QTest::newRow("insert at 0") << 0 << -2 << QStringLiteral("2") << QStringLiteral("210");
        QTest::newRow("insert at the end")
            << 2 << -2 << QStringLiteral("5") << QStringLiteral("105");
        QTest::newRow("insert past the end")
            << 3 << -2 << QStringLiteral("5") << QStringLiteral("105");
        QTest::newRow("insert at 10,000,000")
            << 10'000'000 << -2 << QStringLiteral("5") << QStringLiteral("105");
        QTest::newRow("insert at INT_MAX")
            << INT_MAX << -2 << QStringLiteral("5") << QStringLiteral("105");
        QTest::newRow("insert at -1") << -1 << -2 << QStringLiteral("5") << QStringLiteral("105");
        QTest::newRow("insert at INT_MIN")
            << INT_MIN << -2 << QStringLiteral("5") << QStringLiteral("105");
        QTest::newRow("insert past the limit")
            << 1 << -2 << tooLong
            << QStringLiteral("1") + tooLong.left(tooLong.size() - 2) + QStringLiteral("0");
        QTest::newRow("replace the whole")
            << 0 << 2 << QStringLiteral("25") << QStringLiteral("25");
        QTest::newRow("replace up to -1") << 1 << -1 << QStringLiteral("5") << QStringLiteral("15");
        QTest::newRow("replace far past the end")
            << 1 << INT_MAX << QStringLiteral("5") << QStringLiteral("15");
        QTest::newRow("replace from INT_MIN")
            << INT_MIN << 1 << QStringLiteral("5") << QStringLiteral("50");
        QTest::newRow("replace backwards")
            << 2 << 0 << QStringLiteral("5") << QStringLiteral("105");
        QTest::newRow("replace with too much") << 0 << 2 << tooLong + tooLong << tooLong;
        QTest::newRow("delete all") << 0 << 2 << QString() << QString();
        QTest::newRow("delete from -5") << -5 << 1 << QString() << QStringLiteral("0");
        QTest::newRow("delete past the end") << 1 << 10'000'000 << QString() << QStringLiteral("1");
        QTest::newRow("delete at INT_MAX")
            << INT_MAX << INT_MAX << QString() << QStringLiteral("10");
    }

    void anEditByAnAssistiveTechnologyIsBoundedAsTyping()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, written);
        QFETCH(QString, stake);
        windows = std::make_unique<GameWindows>(*random);
        bet().timer()->stop();
        QCOMPARE(stakeBox()->text(), QStringLiteral("10"));
        QAccessibleEditableTextInterface* edit = editable(stakeBox());
        QVERIFY(edit);
        watchdog.watch(QStringLiteral("the edit: %1").arg(QLatin1String(QTest::currentDataTag())),
                       [&] {
                           if (end == -2)
                               edit->insertText(start, written);
                           else if (written.isEmpty())
                               edit->deleteText(start, end);
                           else
                               edit->replaceText(start, end, written);
                       });
        QCOMPARE(stakeBox()->text(), stake);
        QCOMPARE(QString::fromStdString(state().bet), stake);
    }

    // Setting the whole text, as AT-SPI's SetTextContents does, is cut at the limit too; the
    // score box, which the player cannot write, takes nothing.
    void aWholeTextWrittenIsBoundedAndTheScoreTakesNone()
    {
        windows = std::make_unique<GameWindows>(*random);
        bet().timer()->stop();
        QAccessibleInterface* stake = QAccessible::queryAccessibleInterface(stakeBox());
        stake->setText(QAccessible::Value, QString(1'000'000, QLatin1Char('7')));
        QCOMPARE(stakeBox()->text(), QString(layout::bet::stakeLength, QLatin1Char('7')));

        QLineEdit* score = race().controls().Money;
        QAccessibleInterface* scoreBox = QAccessible::queryAccessibleInterface(score);
        scoreBox->setText(QAccessible::Value, QStringLiteral("1000000"));
        scoreBox->editableTextInterface()->insertText(0, QStringLiteral("9"));
        scoreBox->editableTextInterface()->deleteText(0, -1);
        QCOMPARE(score->text(), QStringLiteral("100"));
        QCOMPARE(state().Money, "100");
    }

    // A horse's box ticked by an assistive technology, as Orca or a voice control does it.
    void theHorseBoxesKeepTheirRoleStatesAndNames()
    {
        windows = std::make_unique<GameWindows>(*random);
        bet().timer()->stop();
        for (int horse : {1, 2}) {
            QAccessibleInterface* box =
                QAccessible::queryAccessibleInterface(bet().horseBox(horse));
            QCOMPARE(box->role(), QAccessible::CheckBox);
            QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Horse %1 will win").arg(horse));
            QVERIFY(box->state().checkable);
            QVERIFY(box->state().focusable);
            QVERIFY(!box->state().checked);
            QVERIFY(box->actionInterface());
            QVERIFY(box->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::toggleAction()));
            const QSignalBlocker noBet(bet().horseBox(horse)); // the state alone, no rule
            bet().horseBox(horse)->setChecked(true);
            QVERIFY(box->state().checked);
            bet().horseBox(horse)->setChecked(false);
        }
    }

    // The action returns before the refusal's message box runs, which is then on screen until
    // the player closes it; the bet goes as a click's would.
    void anActionReturnsBeforeTheMessageItOpens_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("stake");
        QTest::addColumn<QString>("message");
        const QString refusal = QStringLiteral("You do not have enough money to bet that!");
        QTest::newRow("Toggle, stake refused")
            << QAccessibleActionInterface::toggleAction() << QStringLiteral("1000") << refusal;
        QTest::newRow("Press, stake refused")
            << QAccessibleActionInterface::pressAction() << QStringLiteral("101") << refusal;
        QTest::newRow("Toggle, stake taken")
            << QAccessibleActionInterface::toggleAction() << QStringLiteral("10") << QString();
    }

    void anActionReturnsBeforeTheMessageItOpens()
    {
        QFETCH(QString, action);
        QFETCH(QString, stake);
        QFETCH(QString, message);
        windows = std::make_unique<GameWindows>(*random);
        race().timer()->stop();
        bet().timer()->stop();
        windows->betTimerTick();
        stakeBox()->setText(stake);
        QCheckBox* horse1 = bet().horseBox(1);
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(horse1);
        watchdog.watch(action, [&] { box->actionInterface()->doAction(action); });
        QVERIFY2(boxes->texts().isEmpty(), "a message box ran before the action returned");
        QVERIFY(!horse1->isChecked());
        QCOMPARE(state().raceWindowShown, false);

        if (message.isEmpty()) {
            QTRY_VERIFY(race().isVisible());
            QVERIFY(horse1->isChecked());
            QVERIFY(boxes->texts().isEmpty());
        } else {
            QTRY_COMPARE(boxes->texts(), QStringList{message});
            QTRY_VERIFY(!horse1->isChecked());
            QVERIFY(!race().isVisible());
        }
    }
};

QTEST_MAIN(AccessibleTextTest)
#include "accessibletext_test.moc"
