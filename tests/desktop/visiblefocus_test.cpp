// The focus frame and the check boxes' squares: their colours stand out from what is around
// them in every palette, and the frame follows the keyboard focus from window to window.
#include "desktop/colorscheme.h"
#include "desktop/visiblefocus.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFocusFrame>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <memory>

using namespace canterly;

namespace {

// A theme's palette from its window, base, text and highlight colours.
QPalette themePalette(QColor window, QColor base, QColor text, QColor highlight)
{
    QPalette palette(text, window, window.lighter(150), window.darker(150), window.darker(120),
                     text, text, base, window);
    palette.setColor(QPalette::Highlight, highlight);
    return palette;
}

bool shownAndActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

QFocusFrame* frameIn(QWidget* window)
{
    QFocusFrame* found = nullptr;
    for (QFocusFrame* frame : window->findChildren<QFocusFrame*>())
        if (frame->isVisible())
            found = frame;
    return found;
}

} // namespace

class VisibleFocusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theContrastRatioIsWcags_data()
    {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("the same grey") << QColor(128, 128, 128) << QColor(128, 128, 128) << 1.0;
        // The grey that WCAG's examples give as the lightest to pass 4.5:1 on white.
        QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.0;
    }
    void theContrastRatioIsWcags()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(contrastRatio(first, second) - ratio) < 0.01,
                 qPrintable(QString::number(contrastRatio(first, second))));
    }

    // One row a palette: the program's own, and themes' ones whose highlight is too faint,
    // the window's colour itself, or on a black or a white window.
    void theFrameAndTheSquaresStandOut_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << paletteFor(ColorScheme::Light, QPalette());
        QTest::newRow("dark") << paletteFor(ColorScheme::Dark, QPalette());
        QTest::newRow("high contrast, light") << paletteFor(ColorScheme::Light, QPalette(), true);
        QTest::newRow("high contrast, dark") << paletteFor(ColorScheme::Dark, QPalette(), true);
        QTest::newRow("pale highlight")
            << themePalette(QColor(239, 239, 239), Qt::white, Qt::black, QColor(200, 220, 240));
        QTest::newRow("highlight as the window")
            << themePalette(QColor(60, 60, 60), QColor(40, 40, 40), Qt::white, QColor(60, 60, 60));
        QTest::newRow("black window")
            << themePalette(Qt::black, Qt::black, Qt::white, QColor(0, 0, 128));
        QTest::newRow("white window")
            << themePalette(Qt::white, Qt::white, Qt::black, QColor(255, 255, 0));
        QTest::newRow("mid grey window") << themePalette(
            QColor(128, 128, 128), QColor(128, 128, 128), Qt::black, QColor(120, 130, 140));
    }
    void theFrameAndTheSquaresStandOut()
    {
        QFETCH(QPalette, palette);
        const QColor frame = focusFrameColor(palette);
        const QColor border = checkBoxBorderColor(palette);
        for (QPalette::ColorRole beside : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            const double ratio = contrastRatio(frame, palette.color(beside));
            QVERIFY2(ratio >= indicatorContrast,
                     qPrintable(QStringLiteral("the frame %1 is at %2:1 beside %3")
                                    .arg(frame.name())
                                    .arg(ratio)
                                    .arg(palette.color(beside).name())));
        }
        for (QPalette::ColorRole beside : {QPalette::Window, QPalette::Base}) {
            const double ratio = contrastRatio(border, palette.color(beside));
            QVERIFY2(ratio >= indicatorContrast,
                     qPrintable(QStringLiteral("the square's border %1 is at %2:1 beside %3")
                                    .arg(border.name())
                                    .arg(ratio)
                                    .arg(palette.color(beside).name())));
        }
    }

    void theFrameGoesWhereTheFocusGoes()
    {
        VisibleFocus visibleFocus;
        QWidget first;
        auto* stake = new QLineEdit(&first);
        stake->setGeometry(20, 20, 80, 24);
        auto* horse = new QCheckBox(QStringLiteral("Horse 1 will win"), &first);
        horse->setGeometry(20, 60, 120, 20);
        first.resize(200, 120);
        QVERIFY(shownAndActive(first));

        stake->setFocus();
        QTRY_VERIFY(frameIn(&first));
        QCOMPARE(frameIn(&first)->geometry(), stake->geometry().adjusted(-2, -2, 2, 2));
        QVERIFY(!frameIn(&first)->mask().contains(QPoint(10, 10))); // the box itself shows

        horse->setFocus();
        QTRY_COMPARE(frameIn(&first)->geometry(), horse->geometry().adjusted(-2, -2, 2, 2));
        horse->move(30, 70);
        QCOMPARE(frameIn(&first)->geometry(), horse->geometry().adjusted(-2, -2, 2, 2));

        // Another window takes the focus: the frame goes with it.
        QWidget second;
        auto* done = new QLineEdit(&second);
        done->setGeometry(10, 10, 60, 24);
        second.resize(100, 60);
        QVERIFY(shownAndActive(second));
        done->setFocus();
        QTRY_VERIFY(frameIn(&second));
        QCOMPARE(frameIn(&second)->geometry(), done->geometry().adjusted(-2, -2, 2, 2));
        QVERIFY(!frameIn(&first));

        done->hide();
        QTRY_VERIFY(!frameIn(&second));
    }

    // A window is drawn before the desktop makes it active, at start and when Play again brings
    // the betting window back over the active race window: the control that will take the
    // keyboard is framed from the moment the window shows, active or not yet.
    void theFrameIsThereBeforeTheWindowIsActive()
    {
        VisibleFocus visibleFocus;
        QWidget race;
        auto* score = new QLineEdit(&race);
        score->setGeometry(20, 20, 80, 24);
        race.resize(200, 120);
        QVERIFY(shownAndActive(race));
        score->setFocus();
        QTRY_VERIFY(frameIn(&race));

        for (const char* when : {"a first window", "one over an active window"}) {
            QWidget bet;
            auto* horse = new QCheckBox(QStringLiteral("Horse 1 will win"), &bet);
            horse->setGeometry(20, 60, 120, 20);
            bet.resize(200, 120);
            horse->setFocus(); // given while hidden, as the game does
            if (QByteArrayView(when) == "a first window") {
                race.hide();
                QTRY_VERIFY(!QApplication::activeWindow());
            }
            bet.show(); // no events handled yet: not active
            QVERIFY2(!bet.isActiveWindow(), when);
            QVERIFY2(frameIn(&bet), when);
            QCOMPARE(frameIn(&bet)->geometry(), horse->geometry().adjusted(-2, -2, 2, 2));
            bet.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&bet));
            QCOMPARE(frameIn(&bet)->geometry(), horse->geometry().adjusted(-2, -2, 2, 2));
            bet.hide();
            race.show();
            race.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&race));
            score->setFocus();
            QTRY_VERIFY2(frameIn(&race), when);
        }
    }

    // A control at the window's edge, as the score box at the race window's bottom: the
    // frame's side there runs along the control's own edge, not off the window.
    void theFrameStaysInsideItsWindow()
    {
        VisibleFocus visibleFocus;
        QWidget window;
        window.resize(200, 100);
        auto* score = new QLineEdit(&window);
        score->setGeometry(20, 76, 80, 24);
        QVERIFY(shownAndActive(window));
        score->setFocus();
        QTRY_VERIFY(frameIn(&window));
        const QFocusFrame* frame = frameIn(&window);
        QCOMPARE(frame->geometry(), QRect(18, 74, 84, 26));
        QVERIFY(frame->mask().contains(QPoint(40, 25))); // the bottom band, inside the box
        QVERIFY(!frame->mask().contains(QPoint(40, 20)));
    }

    // Assistive technologies see the window's controls, not the frame.
    void theFrameIsNotAControl()
    {
        VisibleFocus visibleFocus;
        QWidget window;
        auto* stake = new QLineEdit(&window);
        QVERIFY(shownAndActive(window));
        stake->setFocus();
        QTRY_VERIFY(frameIn(&window));
        QCOMPARE(QAccessible::queryAccessibleInterface(&window)->childCount(), 1);
    }

    void theSquaresGetTheirStyleAsTheWindowShows()
    {
        VisibleFocus visibleFocus;
        QWidget window;
        auto* horse = new QCheckBox(QStringLiteral("Horse 1 will win"), &window);
        QCOMPARE(horse->style(), QApplication::style());
        window.show();
        QVERIFY(horse->style() != QApplication::style());
    }
};

QTEST_MAIN(VisibleFocusTest)
#include "visiblefocus_test.moc"
