// The windows on the screen they open on. CTest runs this once for each screen: device pixel
// ratios 1, 1.25, 1.5, 1.75 and 2 on a large screen, and small laptop screens, each faked by the
// offscreen platform's screen configuration and QT_SCALE_FACTOR. What holds on every screen:
// the lines are whole device pixels, the pictures have the screen's resolution, every text is
// shown whole, and each window lies inside the screen's available area, at its own place where
// that fits.

#include "layout/layout.h"
#include "layout/windowsize.h"
#include "tests/support/images.h"
#include "tests/support/openwindows.h"
#include "tests/support/scriptedrandom.h"
#include "tests/support/windowsfixture.h"
#include "windows/aboutwindow.h"
#include "windows/application.h"
#include "windows/betform.h"
#include "windows/gamewindows.h"
#include "windows/racewindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>

using namespace canterly;
using canterly::testing::meanDifference;
using canterly::testing::openWindows;

namespace {

struct Window
{
    const layout::Window& layout;
    QWidget* window;
    const LayoutScale& twips;
    WindowExtras extras; // as the window was fitted
};

// Whether every pixel of the image in the rectangle is one of the two colours.
bool onlyColours(const QImage& image, const QRect& area, QRgb a, QRgb b)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != a && image.pixel(x, y) != b)
                return false;
    return true;
}

// The part of a widget that its parents leave in view, in its window's coordinates.
QRect shownPart(const QWidget* widget)
{
    QRect shown = widget->rect();
    for (const QWidget* inner = widget; inner->parentWidget() && !inner->isWindow();
         inner = inner->parentWidget())
        shown = inner->parentWidget()->rect().intersected(shown.translated(inner->pos()));
    return shown;
}

// The same for the whole widget, had its parents left all of it in view.
QRect wholePart(const QWidget* widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

} // namespace

class ScreenTest : public QObject, private testing::WindowsFixture
{
    Q_OBJECT

private:
    QMargins desktopFrame;

    QList<Window> allWindows()
    {
        return {
            {layout::race::window,
             &race(),
             race().scale(),
             {desktopFrame, race().menuBarHeight(), true}},
            {layout::bet::window, &windows->betForm(), windows->betForm().scale(), {desktopFrame}},
            {layout::about::window,
             windows->aboutWindow(),
             windows->aboutWindow()->scale(),
             {desktopFrame}}};
    }
    static qreal ratio() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }
    static QScreen* screen() { return QGuiApplication::primaryScreen(); }
    static QRect available() { return usableArea(screen()); }

    // The window as the screen shows it, one image pixel a device pixel.
    static QImage shown(QWidget* window)
    {
        QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        image.setDevicePixelRatio(1);
        return image;
    }

private Q_SLOTS:
    void initTestCase()
    {
        describeApplication();
        qInfo("screen %d x %d at ratio %g", available().width(), available().height(), ratio());
    }

    void init()
    {
        windows = openWindows(*random);
        race().show();
        for (const Window& window : allWindows())
            QVERIFY(QTest::qWaitForWindowExposed(window.window));
        desktopFrame = windowFrame(); // as the windows were fitted on showing
    }

    void cleanup() { windows.reset(); }

    void everyLineIsCrispAndAtLeastOneDevicePixelWide_data()
    {
        QTest::addColumn<bool>("inRaceWindow");
        QTest::addColumn<QString>("line");
        QTest::newRow("FinishLine") << true << QStringLiteral("FinishLine");
        QTest::newRow("Line1") << true << QStringLiteral("Line1");
        QTest::newRow("Line2") << true << QStringLiteral("Line2");
        QTest::newRow("About's Line1") << false << QStringLiteral("Line1");
    }

    void everyLineIsCrispAndAtLeastOneDevicePixelWide()
    {
        QFETCH(bool, inRaceWindow);
        QFETCH(QString, line);
        QWidget* top = inRaceWindow ? static_cast<QWidget*>(&race()) : windows->aboutWindow();
        auto* widget = top->findChild<QWidget*>(line);
        QVERIFY(widget);
        // The client area whole, even where it scrolls on a small screen.
        QWidget* window = widget->parentWidget();
        const QImage image = shown(window);
        const QRgb ink = widget->palette().color(QPalette::WindowText).rgb();
        const QRgb background = window->palette().color(QPalette::Window).rgb();
        const qreal r = ratio();
        const int thickness = std::max(1, static_cast<int>(std::lround(r)));

        // The band of device pixels around the line, and each step along it but its two ends.
        const QRect logical(widget->mapTo(window, QPoint(0, 0)), widget->size());
        const bool horizontal = logical.width() > logical.height();
        const int acrossFrom =
            static_cast<int>(std::floor((horizontal ? logical.top() : logical.left()) * r)) - 2;
        const int acrossTo = static_cast<int>(std::ceil(
                                 (horizontal ? logical.bottom() + 1 : logical.right() + 1) * r)) +
                             2;
        const int alongFrom =
            static_cast<int>(std::ceil((horizontal ? logical.left() : logical.top()) * r)) + 1;
        int alongTo = static_cast<int>(std::floor(
                          (horizontal ? logical.right() + 1 : logical.bottom() + 1) * r)) -
                      2;
        // Line1 and Line2 run on below the race window's client area, as the layout draws them.
        alongTo = std::min(alongTo, (horizontal ? image.width() : image.height()) - 2);
        QVERIFY(alongTo - alongFrom > 20);
        const QRect band = horizontal
                               ? QRect(QPoint(alongFrom, acrossFrom), QPoint(alongTo, acrossTo))
                               : QRect(QPoint(acrossFrom, alongFrom), QPoint(acrossTo, alongTo));
        QVERIFY2(onlyColours(image, band.intersected(image.rect()), ink, background),
                 "the line is smoothed into other colours, not drawn in whole device pixels");
        for (int along = alongFrom; along <= alongTo; ++along) {
            int inked = 0;
            for (int across = acrossFrom; across <= acrossTo; ++across)
                inked +=
                    (horizontal ? image.pixel(along, across) : image.pixel(across, along)) == ink;
            QVERIFY2(inked == thickness,
                     qPrintable(QStringLiteral("%1 device pixels of the line at %2, not %3")
                                    .arg(inked)
                                    .arg(along)
                                    .arg(thickness)));
        }
    }

    void theHorsePicturesAreSharpAtTheScreensRatio()
    {
        // The client area whole, even where it scrolls on a small screen.
        QWidget* client = race().horse(1)->parentWidget();
        const QImage image = shown(client);
        const QPixmap expected = horsePicture(race().scale(), ratio());
        for (int number : {1, 2}) {
            QLabel* box = race().horse(number);
            const QPixmap picture = box->pixmap();
            QCOMPARE(picture.devicePixelRatio(), ratio());
            QCOMPARE(picture.size(), expected.size());
            // On screen, pixel for pixel the picture drawn at this ratio, not a blown-up one.
            const QPoint corner = box->mapTo(client, QPoint(0, 0));
            const QImage want = expected.toImage().convertToFormat(QImage::Format_RGB32);
            double best = 255;
            for (int dx : {0, 1})
                for (int dy : {0, 1}) {
                    const QRect area(static_cast<int>(std::floor(corner.x() * ratio())) + dx,
                                     static_cast<int>(std::floor(corner.y() * ratio())) + dy,
                                     want.width(), want.height());
                    best = std::min(best, meanDifference(image.copy(area), want));
                }
            QVERIFY2(best < 1, qPrintable(QStringLiteral("mean difference %1").arg(best)));
        }
    }

    void everyTextIsShownWholeEvenAtItsWidest()
    {
        GameState widest;
        widest.Money = "-999.99";
        widest.Odds = "10:10";
        widest.OutOf = "Out of 1234.56";
        widest.Label4 = "Horse 2";
        widest.Label5 = "Horse 2";
        widest.Racing = "Not Racing";
        windows.reset();
        windows = openWindows(*random, widest);

        for (const Window& top : allWindows()) {
            for (QWidget* widget : top.window->findChildren<QWidget*>()) {
                if (!widget->isVisibleTo(top.window))
                    continue;
                const QFontMetrics metrics(widget->font());
                const QString where =
                    QString::fromUtf8(top.layout.name) + QLatin1Char('/') + widget->objectName();
                if (auto* label = qobject_cast<QLabel*>(widget);
                    label && !label->text().isEmpty()) {
                    const QRect room = label->contentsRect();
                    const QRect needed =
                        label->wordWrap()
                            ? metrics.boundingRect(room, Qt::TextWordWrap, label->text())
                            : metrics.boundingRect(label->text());
                    QVERIFY2(metrics.horizontalAdvance(label->text()) <= room.width() ||
                                 label->wordWrap(),
                             qPrintable(where));
                    QVERIFY2(needed.height() <= room.height(), qPrintable(where));
                } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
                    QStyleOptionButton option;
                    option.initFrom(box);
                    option.text = box->text();
                    const QRect text =
                        box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
                    QVERIFY2(metrics.horizontalAdvance(box->text()) <= text.width(),
                             qPrintable(where));
                    QVERIFY2(metrics.height() <= box->height(), qPrintable(where));
                } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
                    const int room = edit->width() - 2 * frame - 2 * 2 - 1;
                    QVERIFY2(metrics.horizontalAdvance(edit->text()) <= room, qPrintable(where));
                    QVERIFY2(metrics.height() + 2 * frame + 2 <= edit->height(), qPrintable(where));
                } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
                    // The caption and the button's margins.
                    QStyleOptionButton option;
                    option.initFrom(button);
                    const QString caption = QString(button->text()).remove(QLatin1Char('&'));
                    const QSize needed = button->style()->sizeFromContents(
                        QStyle::CT_PushButton, &option,
                        QSize(metrics.horizontalAdvance(caption), metrics.height()), button);
                    QVERIFY2(needed.width() <= button->width() + 1, qPrintable(where));
                    QVERIFY2(needed.height() <= button->height() + 1, qPrintable(where));
                } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
                    QVERIFY2(metrics.horizontalAdvance(frame->title()) < frame->width(),
                             qPrintable(where));
                }
            }
        }
    }

    void eachWindowKeepsItsPlaceWhereItFitsElseMovesJustEnough()
    {
        const QRect area = available();
        for (const Window& top : allWindows()) {
            const LayoutScale& twips = top.twips;
            const QString name = QString::fromUtf8(top.layout.name);
            const QRect frame = top.window->frameGeometry();
            const QPoint own(twips.pixels(top.layout.left), twips.pixels(top.layout.top));
            if (frame.width() > area.width() || frame.height() > area.height()) {
                QVERIFY2(area.contains(frame.topLeft()), qPrintable(name));
                continue;
            }
            QVERIFY2(area.contains(frame), qPrintable(name));
            // Where it is not at its own place, it touches the edge it was moved off.
            if (frame.x() != own.x())
                QVERIFY2(frame.x() < own.x() && frame.right() >= area.right() - 8,
                         qPrintable(name));
            if (frame.y() != own.y())
                QVERIFY2(frame.y() < own.y() && frame.bottom() >= area.bottom() - 40,
                         qPrintable(name));
        }
    }

    // From 640 x 360 logical pixels up, each window with the desktop's frame lies inside the
    // usable area, and every control is in view or in a scroll area that is: the player can
    // reach each one.
    void everyControlIsOnTheScreenOrInAScrollAreaThatIs()
    {
        const QRect area = available();
        // The part of a widget that its parents leave in view, on the screen.
        const auto onScreen = [](const QWidget* widget) {
            const QRect shown = shownPart(widget);
            return QRect(widget->window()->mapToGlobal(shown.topLeft()), shown.size());
        };
        for (const Window& top : allWindows()) {
            const QString name = QString::fromUtf8(top.layout.name);
            QVERIFY2(area.contains(top.window->geometry().marginsAdded(top.extras.frame)),
                     qPrintable(name + QStringLiteral(" lies inside the usable area")));
            for (const QWidget* control : top.window->findChildren<QWidget*>()) {
                if (control->objectName().isEmpty() || !control->isVisibleTo(top.window))
                    continue;
                const QWidget* scroller = control->parentWidget();
                while (scroller && !qobject_cast<const QScrollArea*>(scroller))
                    scroller = scroller->parentWidget();
                const QString what = name + QLatin1Char(' ') + control->objectName();
                if (scroller)
                    QVERIFY2(area.contains(onScreen(scroller)),
                             qPrintable(what + QStringLiteral(" scrolls in view")));
                else
                    QVERIFY2(area.contains(onScreen(control)),
                             qPrintable(what + QStringLiteral(" is on the screen")));
            }
        }
    }

    // Where the race window scrolls, each control that takes the focus is scrolled into view,
    // whole, and the row with the bet, the odds, what happened and the score once a race is over
    // (when Play again comes available).
    void theFocusedControlAndTheResultRowAreScrolledIntoView()
    {
        RaceWindow& window = race();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const RaceWindow::Controls& controls = window.controls();
        for (QWidget* control : std::initializer_list<QWidget*>{
                 controls.pHorse1, controls.Money, controls.pHorse2, controls.pHorse1}) {
            control->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(control->hasFocus());
            QCOMPARE(shownPart(control), wholePart(control));
        }
        window.playAgainAction()->setEnabled(false);
        window.playAgainAction()->setEnabled(true);
        for (const layout::Control* control : layout::race::controls)
            if (control->place.top >= layout::race::resultRow.top && !control->hidden &&
                control->kind != layout::Kind::Line) {
                const auto* widget = window.findChild<QWidget*>(QString::fromUtf8(control->name));
                QVERIFY2(shownPart(widget) == wholePart(widget), control->name);
            }
        // The view has no focus stop of its own: Tab goes from control to control.
        for (int tab = 0; tab < 4; ++tab) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus == controls.Money || focus == controls.pHorse1 ||
                    focus == controls.pHorse2);
            QCOMPARE(shownPart(focus), wholePart(focus));
        }
    }

    // On a screen scaled up, every text is drawn with at least as many device pixels as the
    // same text unscaled: the race window scrolls before its text shrinks.
    void scalingUpNeverMakesTextSmaller()
    {
        const double dotsPerLogicalInch = screen()->logicalDotsPerInchY() * ratio();
        if (dotsPerLogicalInch <= 96)
            QSKIP("the screen is not scaled up");
        const LayoutScale unscaled(LayoutScale::nativeTwipsPerPixel);
        for (const Window& top : allWindows())
            for (const layout::Control* control : top.layout.name == layout::race::window.name
                                                      ? layout::Controls(layout::race::controls)
                                                  : top.layout.name == layout::bet::window.name
                                                      ? layout::Controls(layout::bet::controls)
                                                      : layout::Controls(layout::about::controls)) {
                const auto* widget =
                    top.window->findChild<QWidget*>(QString::fromUtf8(control->name));
                QVERIFY(widget);
                const double devicePoints = widget->font().pointSizeF() * dotsPerLogicalInch / 96;
                QVERIFY2(devicePoints >= unscaled.font(control->font).pointSizeF() - 1e-6,
                         qPrintable(QStringLiteral("%1 %2: %3 points on the device")
                                        .arg(QString::fromUtf8(top.layout.name),
                                             QString::fromUtf8(control->name))
                                        .arg(devicePoints)));
            }
    }

    void theSmallestTextIsReadableAndNoSmallerForScalingUp_data()
    {
        QTest::addColumn<double>("applicationPoints");
        QTest::addColumn<double>("dotsPerLogicalInch");
        QTest::addColumn<double>("smallest");
        QTest::newRow("unscaled") << 9.0 << 96.0 << 7.0;
        QTest::newRow("at 2: the font unscaled") << 9.0 << 192.0 << 4.5;
        QTest::newRow("at 1.5: the font unscaled") << 9.0 << 144.0 << 6.0;
        QTest::newRow("at 2, a small font: the smallest readable") << 5.0 << 192.0 << 3.5;
        QTest::newRow("at 2, a font in pixels") << 0.0 << 192.0 << 3.5;
        QTest::newRow("scaled down") << 9.0 << 72.0 << 7.0 * 96 / 72;
    }

    void theSmallestTextIsReadableAndNoSmallerForScalingUp()
    {
        QFETCH(double, applicationPoints);
        QFETCH(double, dotsPerLogicalInch);
        QFETCH(double, smallest);
        QCOMPARE(smallestPointSize(applicationPoints, dotsPerLogicalInch), smallest);
    }

    // Qt rounds a window's logical place and size to device pixels each on its own: a frame
    // flush with the far edge in logical pixels may end past it, and is moved back.
    void aWindowLiesInsideTheAreaToTheDevicePixel_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QPoint>("corner");
        const QRect at1_5(0, 0, 911, 512); // 1366 x 768 at 1.5
        QTest::newRow("at 1, flush with the corner")
            << QRect(500, 400, 400, 300) << QRect(0, 0, 800, 600) << 1.0 << QPoint()
            << QPoint(400, 300);
        QTest::newRow("at 1.5, flush with the bottom: 41 + 728 device pixels, one too many")
            << QRect(129, 27, 616, 485) << at1_5 << 1.5 << QPoint() << QPoint(129, 26);
        QTest::newRow("at 1.5, at its place well inside")
            << QRect(100, 20, 616, 485) << at1_5 << 1.5 << QPoint() << QPoint(100, 20);
        QTest::newRow("at 1.5, past the right edge")
            << QRect(400, 0, 616, 300) << at1_5 << 1.5 << QPoint() << QPoint(294, 0);
        QTest::newRow("at 1.5 on a screen to the right")
            << QRect(2049, 27, 616, 485) << at1_5.translated(1920, 0) << 1.5 << QPoint(1920, 0)
            << QPoint(2049, 26);
        QTest::newRow("at 1.25 below a panel") << QRect(0, 114, 400, 500) << QRect(0, 45, 1093, 569)
                                               << 1.25 << QPoint() << QPoint(0, 113);
        QTest::newRow("larger than the area: its corner inside")
            << QRect(100, 100, 1000, 600) << at1_5 << 1.5 << QPoint() << QPoint(0, 0);
    }

    void aWindowLiesInsideTheAreaToTheDevicePixel()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(double, ratio);
        QFETCH(QPoint, origin);
        QFETCH(QPoint, corner);
        QCOMPARE(insideArea(frame, area, ratio, origin), corner);
    }

    void aWindowsSizeStaysWithinTheAreasDevicePixels_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("size");
        QTest::newRow("at 1") << QSize(640, 360) << 1.0 << QSize(640, 360);
        QTest::newRow("1366 x 768 at 1.5: 911 would be 1367 device pixels")
            << QSize(911, 512) << 1.5 << QSize(910, 512);
        QTest::newRow("1280 x 720 at 2") << QSize(640, 360) << 2.0 << QSize(640, 360);
    }

    void aWindowsSizeStaysWithinTheAreasDevicePixels()
    {
        QFETCH(QSize, area);
        QFETCH(double, ratio);
        QFETCH(QSize, size);
        QCOMPARE(sizeWithinDevicePixels(area, ratio), size);
    }

    void aWaylandDesktopsUnreportedPanelIsLeftFree_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("gnome");
        QTest::addColumn<QRect>("usable");
        const QRect whole(0, 0, 1366, 768);
        const QRect belowTopBar(0, 32, 1366, 736);
        QTest::newRow("GNOME Shell's top bar") << whole << true << true << belowTopBar;
        QTest::newRow("a panel the desktop reports")
            << QRect(0, 27, 1366, 741) << true << true << QRect(0, 27, 1366, 741);
        QTest::newRow("GNOME on X11, which reports it") << whole << false << true << whole;
        QTest::newRow("another desktop") << whole << true << false << whole;
    }

    void aWaylandDesktopsUnreportedPanelIsLeftFree()
    {
        QFETCH(QRect, available);
        QFETCH(bool, wayland);
        QFETCH(bool, gnome);
        QFETCH(QRect, usable);
        QCOMPARE(usableArea(available, QRect(0, 0, 1366, 768), wayland, gnome), usable);
    }

    void eachWindowFitsTheScreenWithTheFontsNoSmallerThanItNeeds()
    {
        const LayoutScale usual = LayoutScale::fittingApplicationFont();
        const double smallest = smallestPointSize(screen());
        for (const Window& top : allWindows()) {
            const QString name = QString::fromUtf8(top.layout.name);
            const LayoutScale& twips = top.twips;
            QVERIFY2(twips.textsFit(), qPrintable(name));
            const QFont font = twips.font(layout::Font::Default);
            QCOMPARE(top.window->findChild<QLabel*>(QStringLiteral("Label3"))->font().pointSizeF(),
                     font.pointSizeF());
            if (windowFits(usual, top.layout, available(), top.extras) ||
                keptPartFits(usual, top.layout, available(), top.extras)) {
                // The screen has room, or the window scrolls with its result row in view: the
                // desktop's fonts and the usual scale.
                QCOMPARE(twips.fontScale(), 1.0);
                QCOMPARE(twips.twipsPerPixel(), usual.twipsPerPixel());
                continue;
            }
            QVERIFY2(twips.fontScale() < 1, qPrintable(name));
            QVERIFY2(font.pointSizeF() >= smallest - 1e-6, "the text stays large enough to read");
            const double biggerFont = twips.fontScale() + 1.0 / 32;
            const auto fits = [&top](const LayoutScale& scale) {
                return windowFits(scale, top.layout, available(), top.extras) ||
                       keptPartFits(scale, top.layout, available(), top.extras);
            };
            if (fits(twips))
                QVERIFY2(biggerFont > 1 || !fits(LayoutScale::fitting(
                                               biggerFont, std::numeric_limits<double>::max())),
                         "the fonts are made no smaller than the screen needs");
            else
                QVERIFY2(qAbs(font.pointSizeF() - smallest) < 1e-6,
                         qPrintable(name + QStringLiteral(": a screen too small for the window "
                                                          "gets the smallest readable text")));
        }
    }
};

QTEST_MAIN(ScreenTest)
#include "screen_test.moc"
