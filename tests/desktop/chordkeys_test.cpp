// A menu that Alt and its access key opened, when the chord's Alt comes after the menu opened,
// as Qt's AT-SPI bridge hands it on once a slow screen reader answered: it stays open, and the
// player's own Alt afterwards closes it as ever.
#include "desktop/menukeys.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

using namespace canterly;

namespace {

struct Window
{
    QMainWindow window;
    QMenu* file = nullptr;

    explicit Window(bool mended)
    {
        file = window.menuBar()->addMenu(QStringLiteral("F&ile"));
        file->addAction(QStringLiteral("Exit"));
        window.menuBar()->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("About"));
        if (mended)
            new MnemonicChordKeys(window.menuBar());
        window.resize(320, 200);
    }

    bool shown()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // The access key pressed with Alt held, as the window system gives it: it runs the menu
    // bar's shortcut before it reaches any widget. The Alt press itself is not given (as the
    // bridge holds it back); keyPress() would give it first.
    void accessKey()
    {
        QTest::simulateEvent(&window, true, Qt::Key_I, Qt::AltModifier, QStringLiteral("i"), false);
    }

    // A key as the bridge hands it on: posted to the window, not spontaneous, no shortcut run.
    void handedOn(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QCoreApplication::postEvent(window.windowHandle(), new QKeyEvent(type, key, modifiers));
        QCoreApplication::processEvents();
    }

    void altHandedOn()
    {
        handedOn(QEvent::KeyPress, Qt::Key_Alt);
        handedOn(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    }
};

} // namespace

class ChordKeysTest : public QObject
{
    Q_OBJECT

private:
    // Time for a menu that closes to go.
    static constexpr int closing = 300;

private Q_SLOTS:
    // What the workaround is for: Qt closes the menu on the chord's late Alt.
    void qtClosesTheMenuOnTheChordsLateAlt()
    {
        Window w(false);
        QVERIFY(w.shown());
        w.accessKey();
        QTRY_VERIFY(w.file->isVisible());
        w.altHandedOn();
        QTRY_VERIFY_WITH_TIMEOUT(!w.file->isVisible(), closing);
    }

    void theMenuStaysOpenWhenTheChordsAltComesLate_data()
    {
        QTest::addColumn<bool>("keyReleaseFirst");
        QTest::newRow("Alt released first") << false;
        QTest::newRow("access key released first") << true;
    }

    void theMenuStaysOpenWhenTheChordsAltComesLate()
    {
        QFETCH(bool, keyReleaseFirst);
        Window w(true);
        QVERIFY(w.shown());
        w.accessKey();
        QTRY_VERIFY(w.file->isVisible());
        w.handedOn(QEvent::KeyPress, Qt::Key_Alt);
        if (keyReleaseFirst)
            w.handedOn(QEvent::KeyRelease, Qt::Key_I, Qt::AltModifier);
        w.handedOn(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        if (!keyReleaseFirst)
            w.handedOn(QEvent::KeyRelease, Qt::Key_I);
        QTest::qWait(closing);
        QVERIFY(w.file->isVisible());
        QCOMPARE(w.file->activeAction(), w.file->actions().constFirst());

        // The player's own Alt, later, closes it.
        w.altHandedOn();
        QTRY_VERIFY_WITH_TIMEOUT(!w.file->isVisible(), closing);
    }

    // The chord's Alt came before its access key (no screen reader, or one that answered in
    // time): the first Alt after it is the player's, and closes the menu.
    void anAltAfterAChordThatCameInOrderClosesTheMenu()
    {
        Window w(true);
        QVERIFY(w.shown());
        QTest::keyPress(&w.window, Qt::Key_I, Qt::AltModifier); // Alt, then I
        QTRY_VERIFY(w.file->isVisible());
        QTest::keyRelease(w.file, Qt::Key_I, Qt::AltModifier);
        QTest::keyRelease(w.file, Qt::Key_Alt, Qt::AltModifier);
        QTest::qWait(closing);
        QVERIFY(w.file->isVisible());
        w.altHandedOn();
        QTRY_VERIFY_WITH_TIMEOUT(!w.file->isVisible(), closing);
    }

    // The access key's release came before any Alt press: the chord's Alt press was taken by a
    // reader, and the next Alt is the player's.
    void anAltAfterTheAccessKeysReleaseClosesTheMenu()
    {
        Window w(true);
        QVERIFY(w.shown());
        w.accessKey();
        QTRY_VERIFY(w.file->isVisible());
        w.handedOn(QEvent::KeyRelease, Qt::Key_I, Qt::AltModifier);
        w.altHandedOn();
        QTRY_VERIFY_WITH_TIMEOUT(!w.file->isVisible(), closing);
    }

    // Once the chord's late keys are through, the player's Alt alone closes the menu each time.
    void eachLaterAltClosesTheMenuItOpened()
    {
        Window w(true);
        QVERIFY(w.shown());
        for (int round = 0; round < 2; ++round) {
            w.accessKey();
            QTRY_VERIFY(w.file->isVisible());
            w.altHandedOn();
            w.handedOn(QEvent::KeyRelease, Qt::Key_I);
            QTest::qWait(closing);
            QVERIFY(w.file->isVisible());
            w.altHandedOn();
            QTRY_VERIFY_WITH_TIMEOUT(!w.file->isVisible(), closing);
            QTRY_VERIFY(w.window.isActiveWindow());
        }
    }
};

QTEST_MAIN(ChordKeysTest)
#include "chordkeys_test.moc"
