#include "tests/support/openwindows.h"
#include "tests/support/scriptedrandom.h"
#include "windows/aboutwindow.h"
#include "windows/betform.h"
#include "windows/gamewindows.h"
#include "windows/racewindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <memory>

using namespace canterly;

namespace {

// The windows' layouts in twips, written out here on their own so that a slip in the program's
// tables shows up.
struct Expected
{
    const char* window;
    const char* control;
    int left, top, width, height;
    bool visible;
};

const Expected expectedControls[] = {
    {"Canterly", "Status", 1200, 0, 1215, 255, true},
    {"Canterly", "Label1", 240, 360, 615, 255, true},
    {"Canterly", "Racing", 1320, 360, 1215, 255, true},
    {"Canterly", "Label3", 6360, 240, 855, 255, true},
    {"Canterly", "FinishLine", 7200, 600, 0, 4680, true},
    {"Canterly", "pHorse1", 240, 840, 1695, 1935, true},
    {"Canterly", "Label2", 240, 2880, 615, 255, true},
    {"Canterly", "Text1", 2160, 2880, 1455, 285, false},
    {"Canterly", "Text2", 3960, 2880, 1695, 285, false},
    {"Canterly", "pHorse2", 240, 3240, 1695, 1935, true},
    {"Canterly", "Label6", 240, 5280, 975, 255, true},
    {"Canterly", "Label4", 240, 5760, 975, 255, true},
    {"Canterly", "Line1", 1320, 5280, 0, 840, true},
    {"Canterly", "Label9", 1440, 5280, 495, 255, true},
    {"Canterly", "Odds", 1440, 5760, 495, 255, true},
    {"Canterly", "Line2", 2040, 5280, 0, 840, true},
    {"Canterly", "Label7", 2160, 5280, 1215, 255, true},
    {"Canterly", "Label5", 2160, 5760, 1335, 255, true},
    {"Canterly", "Label8", 4560, 5280, 1215, 255, true},
    {"Canterly", "Money", 4680, 5760, 855, 285, true},
    {"BetForm", "Frame1", 0, 0, 4095, 2055, true},
    {"BetForm", "Label1", 240, 240, 1935, 255, true},
    {"BetForm", "Label3", 2520, 240, 1335, 255, true},
    {"BetForm", "win1", 720, 720, 1455, 255, true},
    {"BetForm", "horse1odd", 2520, 720, 1455, 255, true},
    {"BetForm", "win2", 720, 1200, 1455, 255, true},
    {"BetForm", "horse2odd", 2520, 1200, 1455, 255, true},
    {"BetForm", "Label4", 480, 1680, 1215, 255, true},
    {"BetForm", "bet", 1800, 1680, 735, 285, true},
    {"BetForm", "OutOf", 2640, 1680, 1095, 255, true},
    {"BetForm", "Choose", 3720, 1680, 375, 255, false},
    {"BetForm", "Label2", 1200, 840, 1215, 495, true},
    {"Form1", "Label1", 120, 120, 4935, 615, true},
    {"Form1", "Line1", 0, 840, 5160, 0, true},
    {"Form1", "Label2", 120, 960, 5175, 495, true},
    {"Form1", "Label3", 2640, 1680, 2655, 255, true},
    {"Form1", "Label4", 2640, 2040, 2175, 255, true},
    {"Form1", "Label5", 360, 2400, 1575, 615, true},
    {"Form1", "Done", 3840, 2640, 975, 375, true},
};

struct ExpectedWindow
{
    const char* name;
    const char* caption;
    int left, top, width, height;
};

const ExpectedWindow expectedWindows[] = {
    {"Canterly", "And there off!", 1680, 600, 8010, 6060},
    {"BetForm", "Betting form", 1845, 1770, 4095, 2055},
    {"Form1", "Canterly v1.0", 1425, 1800, 5160, 3150},
};

} // namespace

class LayoutTest : public QObject
{
    Q_OBJECT

private:
    testing::ScriptedRandom random;
    std::unique_ptr<GameWindows> windows;

    QWidget* window(const char* name)
    {
        if (qstrcmp(name, "Canterly") == 0)
            return &windows->raceWindow();
        if (qstrcmp(name, "BetForm") == 0)
            return &windows->betForm();
        return windows->aboutWindow();
    }

    // The area in window coordinates that the controls' twips are measured in.
    QWidget* client(const char* name)
    {
        if (qstrcmp(name, "Canterly") == 0)
            return windows->raceWindow().centralWidget();
        return window(name);
    }

    // The scale of the window, each fitted to its own screen.
    const LayoutScale& twips(const char* name)
    {
        if (qstrcmp(name, "Canterly") == 0)
            return windows->raceWindow().scale();
        if (qstrcmp(name, "BetForm") == 0)
            return windows->betForm().scale();
        return windows->aboutWindow()->scale();
    }

    QWidget* control(const char* windowName, const char* name)
    {
        const auto found = window(windowName)->findChildren<QWidget*>(QString::fromUtf8(name));
        return found.size() == 1 ? found.front() : nullptr;
    }

private Q_SLOTS:
    void init() { windows = testing::openWindows(random); }
    void cleanup() { windows.reset(); }

    void theScaleIsNoFinerThanTheLayoutsOwn()
    {
        const double scale = twips("Canterly").twipsPerPixel();
        for (const char* name : {"BetForm", "Form1"})
            QCOMPARE(twips(name).twipsPerPixel(), scale); // one screen with room for all three
        QVERIFY(scale <= 15);
        QVERIFY(scale >= 4);
        QVERIFY(LayoutScale(scale).textsFit());
        if (scale < 15)
            QVERIFY2(!LayoutScale(scale + 0.25).textsFit(), "the largest fitting scale is taken");
    }

    void everyControlHasItsPlaceSizeAndVisibility()
    {
        for (const auto& expected : expectedControls) {
            const LayoutScale& twips = this->twips(expected.window);
            QWidget* widget = control(expected.window, expected.control);
            QVERIFY2(widget, expected.control);
            const QRect wanted =
                twips.rect({expected.left, expected.top, expected.width, expected.height});
            const QRect actual(widget->mapTo(client(expected.window), QPoint(0, 0)),
                               widget->size());
            const auto context = QByteArray(expected.window) + "/" + expected.control;
            QCOMPARE(actual.topLeft(), wanted.topLeft());
            if (expected.width == 0 || expected.height == 0) {
                // A line: two pixels across, room for it whole on any device pixel grid, and
                // its length along.
                QCOMPARE(actual.width(), expected.width == 0 ? 2 : wanted.width());
                QCOMPARE(actual.height(), expected.height == 0 ? 2 : wanted.height());
            } else {
                QVERIFY2(actual.size() == wanted.size(), context.constData());
            }
            QVERIFY2(widget->isVisibleTo(window(expected.window)) == expected.visible,
                     context.constData());
        }
    }

    void everyWindowHasItsCaptionPositionAndClientArea()
    {
        for (const auto& expected : expectedWindows) {
            const LayoutScale& twips = this->twips(expected.name);
            QWidget* top = window(expected.name);
            QCOMPARE(top->windowTitle(), QString::fromUtf8(expected.caption));
            QCOMPARE(top->pos(), QPoint(twips.pixels(expected.left), twips.pixels(expected.top)));
            QCOMPARE(client(expected.name)->size(), twips.size(expected.width, expected.height));
        }
        QVERIFY(windows->raceWindow().menuBar()->isVisibleTo(&windows->raceWindow()));
    }

    void everyWindowKeepsItsLayoutsSizeAsItsMinimum()
    {
        for (const auto& expected : expectedWindows) {
            QWidget* top = window(expected.name);
            top->show();
            QVERIFY(QTest::qWaitForWindowExposed(top));
            const QSize full = top->size();
            top->resize(10, 10); // as a player dragging its corner would
            QCOMPARE(top->size(), full);
            QCOMPARE(client(expected.name)->size(),
                     twips(expected.name).size(expected.width, expected.height));
        }
    }

    void theBetFormStacksItsLabelUnderTheFrameAndTheBoxesAboveIt()
    {
        BetForm& form = windows->betForm();
        const auto children = form.children();
        const auto at = [&](const char* name) {
            return children.indexOf(control("BetForm", name));
        };
        QVERIFY(at("Label2") < at("Frame1"));
        QVERIFY(at("Frame1") < at("win1"));
        QCOMPARE(form.horseBox(1)->parentWidget(), &form);
        QCOMPARE(control("BetForm", "bet")->parentWidget(), control("BetForm", "Frame1"));
    }

    void theAboutWindowsTitleLabelsAreLargeAndBold()
    {
        for (const char* name : {"Label1", "Label5"}) {
            const QFont font = control("Form1", name)->font();
            QCOMPARE(font.pointSize(), 24);
            QVERIFY(font.bold());
        }
        auto* title = qobject_cast<QLabel*>(control("Form1", "Label1"));
        QVERIFY(title->alignment() & Qt::AlignHCenter);
        QCOMPARE(
            qobject_cast<QLabel*>(control("Form1", "Label2"))->text(),
            QStringLiteral("This program was made by Orvandel.  I hope you enjoy my program."));
        QVERIFY(qobject_cast<QLabel*>(control("Form1", "Label4"))
                    ->text()
                    .endsWith(QStringLiteral("@example.com")));
    }

    void theHorsePictureFillsItsBoxAsAtTheNativeScale()
    {
        const double scale = 15 / twips("Canterly").twipsPerPixel();
        QVERIFY2(windows->raceWindow().horse(1)->pixmap().isNull(),
                 "not drawn before it is needed");
        windows->raceWindow().show();
        for (int number : {1, 2}) {
            QLabel* box = windows->raceWindow().horse(number);
            const QPixmap picture = box->pixmap();
            const QSizeF logical = picture.deviceIndependentSize();
            QVERIFY(qAbs(logical.width() - 109 * scale) <= 1);
            QVERIFY(qAbs(logical.height() - 127 * scale) <= 1);
            QVERIFY(logical.width() <= box->width());
            QCOMPARE(picture.toImage().pixelColor(0, 0), QColor(247, 239, 239));
        }
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
