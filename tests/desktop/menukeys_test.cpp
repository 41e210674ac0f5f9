// Right and Left between the menus of a menu bar: the next menu opens a moment later, unless
// the window went or another command ran in the meantime.
#include "desktop/menukeys.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace canterly;

namespace {

// A menu of the bar that is open, if any.
QMenu* openMenu(QMenuBar* bar)
{
    for (QAction* action : bar->actions())
        if (action->menu() && action->menu()->isVisible())
            return action->menu();
    return nullptr;
}

} // namespace

class MenuKeysTest : public QObject
{
    Q_OBJECT

private:
    // How long the move waits for the keyboard to come back, and then some.
    static constexpr int settled = 600;

    struct Window
    {
        QMainWindow window;
        QMenu* file = nullptr;
        QMenu* help = nullptr;
        QAction* newRace = nullptr;
        int newRaces = 0;

        Window()
        {
            file = window.menuBar()->addMenu(QStringLiteral("&File"));
            newRace = file->addAction(QStringLiteral("New race"));
            newRace->setShortcut(QKeySequence::New);
            file->addAction(QStringLiteral("Exit"));
            help = window.menuBar()->addMenu(QStringLiteral("&Help"));
            help->addAction(QStringLiteral("About"));
            QObject::connect(newRace, &QAction::triggered, &window, [this] { ++newRaces; });
            new MenuBarKeys(window.menuBar());
            window.resize(320, 200);
        }

        // Opens File and presses Right in it: Help is then pending.
        bool moveFromFileToHelp()
        {
            window.show();
            window.activateWindow();
            if (!QTest::qWaitForWindowActive(&window))
                return false;
            window.menuBar()->setActiveAction(file->menuAction());
            if (!QTest::qWaitForWindowExposed(file))
                return false;
            QTest::keyClick(file, Qt::Key_Right);
            return !file->isVisible();
        }
    };

private Q_SLOTS:
    void theNextMenuOpensOnceTheMoveSettles()
    {
        Window w;
        QVERIFY(w.moveFromFileToHelp());
        QTRY_VERIFY(w.help->isVisible());
    }

    // Whatever ends the move before it settles, no menu opens afterwards, even when the
    // window comes back.
    void aPendingMoveEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("another command by its shortcut") << QStringLiteral("shortcut");
        QTest::newRow("another command chosen") << QStringLiteral("command");
        QTest::newRow("the window hides") << QStringLiteral("hide");
        QTest::newRow("the window closes") << QStringLiteral("close");
    }

    void aPendingMoveEnds()
    {
        QFETCH(QString, how);
        Window w;
        QVERIFY(w.moveFromFileToHelp());
        if (how == QLatin1String("shortcut")) {
            QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
            QCOMPARE(w.newRaces, 1);
        } else if (how == QLatin1String("command")) {
            w.newRace->trigger();
        } else if (how == QLatin1String("hide")) {
            w.window.hide();
        } else {
            w.window.close();
        }
        QTest::qWait(settled);
        if (!w.window.isVisible()) {
            w.window.show();
            w.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
            QTest::qWait(settled);
        }
        QCOMPARE(openMenu(w.window.menuBar()), nullptr);
    }
};

QTEST_MAIN(MenuKeysTest)
#include "menukeys_test.moc"
