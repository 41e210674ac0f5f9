// An Alt chord that is no access key types nothing into a text box, though Qt would type its
// text; the key itself still reaches the box, and its parents when the box ignores it, once; what
// types with no modifier, Shift or AltGr still types, and an open menu's item is still chosen by
// its letter with Alt held.
#include "desktop/altchords.h"
#include "tests/support/chords.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <optional>

using namespace canterly;

namespace {

// Counts the key presses that reach the object it watches, and keeps their texts.
class KeyPresses final : public QObject
{
public:
    explicit KeyPresses(QObject* watched) { watched->installEventFilter(this); }

    QStringList texts;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            texts << static_cast<QKeyEvent*>(event)->text();
        return false;
    }
};

// A window with a text box of each kind that Qt's widgets have.
struct Form
{
    QWidget window;
    QLineEdit* line = new QLineEdit(QStringLiteral("10"));
    QPlainTextEdit* plain = new QPlainTextEdit(QStringLiteral("10"));
    QTextEdit* rich = new QTextEdit(QStringLiteral("10"));
    QSpinBox* spin = new QSpinBox;
    std::optional<AltChords> altChords;

    explicit Form(bool mended)
    {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* box : std::initializer_list<QWidget*>{line, plain, rich, spin})
            layout->addWidget(box);
        spin->setRange(0, 100000);
        spin->setValue(10);
        if (mended)
            altChords.emplace();
    }

    QWidget* box(const QString& name) const
    {
        if (name == QLatin1String("line edit"))
            return line;
        if (name == QLatin1String("plain text edit"))
            return plain;
        if (name == QLatin1String("text edit"))
            return rich;
        return spin;
    }

    static QString text(const QWidget* box)
    {
        if (const auto* line = qobject_cast<const QLineEdit*>(box))
            return line->text();
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box))
            return plain->toPlainText();
        if (const auto* rich = qobject_cast<const QTextEdit*>(box))
            return rich->toPlainText();
        return qobject_cast<const QAbstractSpinBox*>(box)->text();
    }

    // Shown, active, with the focus in the box and its caret at the end of its text.
    bool focusOn(QWidget* box)
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End);
        return box->hasFocus();
    }
};

// A chord as the window system gives it: the modifiers pressed, the key with its text, all
// released.
void typeChord(QWidget* box, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    QTest::sendKeyEvent(QTest::Click, box, key, text, modifiers);
}

} // namespace

class AltChordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the workaround is for: Qt's text box types the letter of Alt+O.
    void qtTypesTheLetterOfAnAltChord()
    {
        Form form(false);
        QVERIFY(form.focusOn(form.line));
        typeChord(form.line, Qt::Key_O, QStringLiteral("o"), Qt::AltModifier);
        QCOMPARE(form.line->text(), QStringLiteral("10o"));
    }

    void anAltChordTypesNothingIntoAnyTextBox_data()
    {
        testing::addChordColumns("box");
        const testing::Chord chords[] = {
            {"Alt+O", Qt::Key_O, "o", Qt::AltModifier},
            {"Alt+Shift+O", Qt::Key_O, "O", Qt::AltModifier | Qt::ShiftModifier},
            {"Alt+1", Qt::Key_1, "1", Qt::AltModifier},
            {"Alt+Keypad 5", Qt::Key_5, "5", Qt::AltModifier | Qt::KeypadModifier},
            {"Ctrl+Alt+O", Qt::Key_O, "o", Qt::AltModifier | Qt::ControlModifier},
        };
        for (const char* box : {"line edit", "plain text edit", "text edit", "spin box"})
            for (const auto& chord : chords) {
                const QString name =
                    QStringLiteral("%1 in a %2").arg(QLatin1String(chord.name), QLatin1String(box));
                // (A spin box refuses letters itself.)
                if (QLatin1String(box) == QLatin1String("spin box") &&
                    !QChar::fromLatin1(*chord.text).isDigit())
                    continue;
                testing::addChordRow(name, box, chord);
            }
    }

    void anAltChordTypesNothingIntoAnyTextBox()
    {
        QFETCH(QString, box);
        QFETCH(Qt::Key, key);
        QFETCH(QString, text);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Form form(true);
        QWidget* widget = form.box(box);
        QVERIFY(form.focusOn(widget));
        typeChord(widget, key, text, modifiers);
        QCOMPARE(Form::text(widget), QStringLiteral("10"));
    }

    // The box gets the chord's key, without its text, and its parent gets it once the box ignored
    // it, once.
    void theChordsKeyReachesTheBoxAndThenItsParentOnce()
    {
        Form form(true);
        QVERIFY(form.focusOn(form.line));
        const KeyPresses box(form.line);
        const KeyPresses parent(&form.window);
        typeChord(form.line, Qt::Key_O, QStringLiteral("o"), Qt::AltModifier);
        // The box and its parent each had the Alt press first.
        QCOMPARE(box.texts, (QStringList{QString(), QString()}));
        QCOMPARE(parent.texts, (QStringList{QString(), QString()}));
    }

    // What types its text with no modifier, with Shift or with AltGr (the third level of a
    // keyboard, which X11 and Wayland give as no Alt) still types it.
    void whatTypesWithoutAltStillTypes_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("o") << Qt::Key_O << QStringLiteral("o") << Qt::KeyboardModifiers();
        QTest::newRow("Shift+O") << Qt::Key_O << QStringLiteral("O")
                                 << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Keypad 5") << Qt::Key_5 << QStringLiteral("5")
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier);
        // "@" on a German keyboard.
        QTest::newRow("AltGr+Q") << Qt::Key_At << QStringLiteral("@")
                                 << Qt::KeyboardModifiers(Qt::GroupSwitchModifier);
    }

    void whatTypesWithoutAltStillTypes()
    {
        QFETCH(Qt::Key, key);
        QFETCH(QString, text);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Form form(true);
        QVERIFY(form.focusOn(form.line));
        typeChord(form.line, key, text, modifiers);
        QCOMPARE(form.line->text(), QStringLiteral("10") + text);
    }

    // An open menu is no text box: the letter of its item, typed with Alt still held from the
    // chord that opened the menu, chooses the item.
    void anOpenMenusItemIsStillChosenByItsLetterWithAltHeld()
    {
        Form form(true);
        QVERIFY(form.focusOn(form.line));
        QMenu menu(&form.window);
        QAction* exit = menu.addAction(QStringLiteral("E&xit"));
        QSignalSpy chosen(exit, &QAction::triggered);
        menu.popup(form.window.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        typeChord(&menu, Qt::Key_X, QStringLiteral("x"), Qt::AltModifier);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(form.line->text(), QStringLiteral("10"));
    }
};

QTEST_MAIN(AltChordsTest)
#include "altchords_test.moc"
