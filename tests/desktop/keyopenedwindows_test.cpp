// A window that a key chooses, opened once that key is released while a screen reader listens:
// by a shortcut or by Return or Enter on a menu item, the menu staying open until then; at once
// without a key down, with only a modifier down, or when no screen reader listens; at the release
// of the key pressed last, not at a repeat; and at the latest a moment later when the release
// never comes.
#include "desktop/keyopenedwindows.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QWidget>

using namespace canterly;

namespace {

struct Window
{
    QWidget window;
    QMenu menu;
    QAction* playAgain = nullptr;
    QAction* about = nullptr;
    KeyOpenedWindows keyOpened;
    int opened = 0;

    explicit Window(bool needed) : keyOpened(nullptr, [needed] { return needed; })
    {
        playAgain = new QAction(QStringLiteral("Play again"), &window);
        playAgain->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        playAgain->setAutoRepeat(false); // a held Ctrl+N plays again once
        window.addAction(playAgain);
        menu.addAction(QStringLiteral("Exit"))->setEnabled(false);
        about = menu.addAction(QStringLiteral("About"));
        keyOpened.watch(&menu);
        for (QAction* action : {playAgain, about})
            QObject::connect(action, &QAction::triggered, &window,
                             [this] { keyOpened.open([this] { ++opened; }); });
        window.resize(320, 200);
    }

    bool shown()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // Presses the key that chooses the item, and returns the key a release is for.
    Qt::Key choose(const QString& how)
    {
        if (how == QLatin1String("shortcut")) {
            QTest::keyPress(&window, Qt::Key_N, Qt::ControlModifier);
            return Qt::Key_N;
        }
        const Qt::Key key = how == QLatin1String("menu, Enter") ? Qt::Key_Enter : Qt::Key_Return;
        menu.popup(window.mapToGlobal(QPoint(10, 10)));
        menu.setActiveAction(about);
        QTest::keyPress(&menu, key); // Qt's menu runs its item at the press
        return key;
    }

    // A key's release or a held key's repeat (a release and a press) as a window system gives
    // them, to the open menu if there is one.
    void release(Qt::Key key, bool repeat = false)
    {
        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_N ? Qt::ControlModifier : Qt::NoModifier;
        QWidget* to =
            QApplication::activePopupWidget() ? QApplication::activePopupWidget() : &window;
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(to, &release);
        if (repeat) {
            QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), true);
            QCoreApplication::sendEvent(to, &press);
        }
    }
};

} // namespace

class KeyOpenedWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensAtTheReleaseOfTheKeyThatChoseIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+N, a shortcut") << QStringLiteral("shortcut");
        QTest::newRow("Return on a menu item") << QStringLiteral("menu");
        QTest::newRow("keypad Enter on a menu item") << QStringLiteral("menu, Enter");
    }

    void opensAtTheReleaseOfTheKeyThatChoseIt()
    {
        QFETCH(QString, how);
        Window w(true);
        QVERIFY(w.shown());
        const Qt::Key key = w.choose(how);
        const bool inMenu = how.startsWith(QLatin1String("menu"));
        QCoreApplication::processEvents();
        QCOMPARE(w.opened, 0);
        QCOMPARE(w.menu.isVisible(), inMenu); // a menu closes as the window opens
        w.release(key, true);
        QCOMPARE(w.opened, 0);
        QCOMPARE(w.menu.isVisible(), inMenu);
        w.release(key);
        QCOMPARE(w.opened, 1);
        QVERIFY(!w.menu.isVisible());
        // The next choice waits for its own key's release again.
        w.release(w.choose(how));
        QCOMPARE(w.opened, 2);
    }

    void aMenuKeyOnAGreyedItemIsQtsOwn()
    {
        Window w(true);
        QVERIFY(w.shown());
        w.menu.popup(w.window.mapToGlobal(QPoint(10, 10)));
        w.menu.setActiveAction(w.menu.actions().constFirst());
        QTest::keyClick(&w.menu, Qt::Key_Down);
        QCOMPARE(w.menu.activeAction(), w.about); // the menu still takes its keys at once
        w.menu.setActiveAction(w.menu.actions().constFirst());
        QTest::keyPress(&w.menu, Qt::Key_Return);
        QVERIFY2(w.menu.isVisible(), "Return on a greyed item closed the menu");
        QTest::keyRelease(&w.menu, Qt::Key_Return);
        QCOMPARE(w.opened, 0);
    }

    // Only the key pressed last counts: one held before it, or one whose release went astray.
    void waitsForTheLastKeyPressedAlone()
    {
        Window w(true);
        QVERIFY(w.shown());
        QTest::keyPress(&w.window, Qt::Key_A);
        w.choose(QStringLiteral("shortcut"));
        QCOMPARE(w.opened, 0);
        w.release(Qt::Key_N);
        QCOMPARE(w.opened, 1);
    }

    void opensAtOnceWithNoKeyDown_data()
    {
        QTest::addColumn<bool>("needed");
        QTest::addColumn<bool>("keyDown");
        QTest::addColumn<bool>("controlDown");
        QTest::newRow("no key down") << true << false << false;
        QTest::newRow("only Ctrl down") << true << false << true;
        QTest::newRow("a key down, no screen reader") << false << true << false;
    }

    void opensAtOnceWithNoKeyDown()
    {
        QFETCH(bool, needed);
        QFETCH(bool, keyDown);
        QFETCH(bool, controlDown);
        Window w(needed);
        QVERIFY(w.shown());
        if (controlDown)
            QTest::keyPress(&w.window, Qt::Key_Control);
        if (keyDown)
            QTest::keyPress(&w.window, Qt::Key_A);
        w.about->trigger(); // the pointer, or an assistive technology's action
        QCOMPARE(w.opened, 1);
    }

    void opensAMomentLaterWhenTheReleaseNeverComes()
    {
        Window w(true);
        QVERIFY(w.shown());
        QElapsedTimer since;
        since.start();
        w.choose(QStringLiteral("shortcut"));
        QTRY_COMPARE_WITH_TIMEOUT(w.opened, 1, KeyOpenedWindows::latest + 2000);
        QVERIFY2(since.elapsed() >= KeyOpenedWindows::latest - 50, "opened before its time");
        // That key counts as up: the next choice opens at its own release.
        w.choose(QStringLiteral("shortcut"));
        QCOMPARE(w.opened, 1);
        w.release(Qt::Key_N);
        QCOMPARE(w.opened, 2);
    }
};

QTEST_MAIN(KeyOpenedWindowsTest)
#include "keyopenedwindows_test.moc"
