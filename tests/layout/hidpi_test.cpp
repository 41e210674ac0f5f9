// The windows on a screen with a device pixel ratio of 2. CTest runs this with
// QT_SCALE_FACTOR=2 on the offscreen platform; to compare with ratio 1, the test runs itself
// once more with QT_SCALE_FACTOR=1 and --print-layout, which prints the layout and exits.

#include "layout/layoutscale.h"
#include "tests/support/images.h"
#include "tests/support/openwindows.h"
#include "tests/support/scriptedrandom.h"
#include "windows/aboutwindow.h"
#include "windows/application.h"
#include "windows/betform.h"
#include "windows/gamewindows.h"
#include "windows/racewindow.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace canterly;
using canterly::testing::meanDifference;
using canterly::testing::openWindows;

namespace {

constexpr int horseWidth = 109; // the horse picture at the native 15 twips a pixel
constexpr int horseHeight = 127;

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1 %2 %3 x %4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// Everything about the layout that is in logical pixels: the scale, each window's position and
// client area, the race window's menu bar and each named control's place in its client area.
QStringList layoutOf(GameWindows& windows)
{
    QStringList lines;
    struct Top
    {
        QWidget* window;
        QWidget* client;
        const LayoutScale& twips;
    };
    RaceWindow& race = windows.raceWindow();
    const Top tops[] = {
        {&race, race.centralWidget(), race.scale()},
        {&windows.betForm(), &windows.betForm(), windows.betForm().scale()},
        {windows.aboutWindow(), windows.aboutWindow(), windows.aboutWindow()->scale()}};
    for (const Top& top : tops) {
        const QString window = top.window->objectName();
        lines << window + QStringLiteral(" twips per pixel %1").arg(top.twips.twipsPerPixel());
        lines << window + QStringLiteral(" at %1 %2, client %3 x %4")
                              .arg(top.window->x())
                              .arg(top.window->y())
                              .arg(top.client->width())
                              .arg(top.client->height());
        for (QWidget* widget : top.client->findChildren<QWidget*>()) {
            if (widget->objectName().isEmpty() ||
                widget->objectName().startsWith(QLatin1String("qt_")))
                continue;
            const QRect place(widget->mapTo(top.client, QPoint(0, 0)), widget->size());
            lines << window + QLatin1Char('/') + widget->objectName() + QLatin1Char(' ') +
                         rectText(place);
        }
    }
    lines << QStringLiteral("menu bar ") + rectText(race.menuBar()->geometry());
    lines.sort();
    return lines;
}

QSize horsePixels(GameWindows& windows)
{
    windows.raceWindow().show(); // the picture is drawn when the window first shows
    return windows.raceWindow().horse(1)->pixmap().size();
}

// The same picture with its transparent parts on white, so that only what shows is compared;
// pixel for pixel, whatever the picture's device pixel ratio.
QImage onWhite(QImage image)
{
    image.setDevicePixelRatio(1);
    QImage result(image.size(), QImage::Format_RGB32);
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(0, 0, image);
    return result;
}

} // namespace

class HiDpiTest : public QObject
{
    Q_OBJECT

private:
    testing::ScriptedRandom random;
    std::unique_ptr<GameWindows> windows;

    struct AtRatioOne
    {
        QStringList layout;
        QSize horsePixels;
    };

    // The same program on a screen of ratio 1.
    static AtRatioOne atRatioOne()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-layout")});
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qWarning() << "the run at ratio 1 failed:" << process.readAllStandardError();
            return {};
        }
        QStringList lines = QString::fromUtf8(process.readAllStandardOutput())
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        AtRatioOne result;
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("horse pixels "))) {
                const QStringList size = line.mid(13).split(QLatin1Char(' '));
                result.horsePixels = QSize(size.value(0).toInt(), size.value(1).toInt());
            } else {
                result.layout << line;
            }
        }
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        describeApplication();
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
    }

    void init() { windows = openWindows(random); }
    void cleanup() { windows.reset(); }

    void theWindowsAreOnTheScreenOfRatioTwo()
    {
        QCOMPARE(windows->raceWindow().devicePixelRatioF(), 2.0);
        QCOMPARE(windows->betForm().devicePixelRatioF(), 2.0);
    }

    void theHorsePicturesHaveTheScreensResolution()
    {
        const double scale = 15 / windows->raceWindow().scale().twipsPerPixel();
        const QSize pixels(static_cast<int>(std::lround(horseWidth * scale * 2)),
                           static_cast<int>(std::lround(horseHeight * scale * 2)));
        windows->raceWindow().show();
        for (int number : {1, 2}) {
            QLabel* box = windows->raceWindow().horse(number);
            const QPixmap picture = box->pixmap();
            QCOMPARE(picture.devicePixelRatio(), 2.0);
            QCOMPARE(picture.size(), pixels);
            QCOMPARE(picture.deviceIndependentSize(), QSizeF(pixels) / 2);
            QVERIFY(picture.deviceIndependentSize().width() <= box->width());
            QVERIFY(picture.deviceIndependentSize().height() <= box->height());
            QCOMPARE(picture.toImage().pixelColor(0, 0), QColor(247, 239, 239));
        }
    }

    void atTheNativeScaleThePictureIsTheDoubleSizeBitmap()
    {
        const QPixmap picture = horsePicture(LayoutScale(15), 2);
        QCOMPARE(picture.size(), QSize(2 * horseWidth, 2 * horseHeight));
        QCOMPARE(picture.deviceIndependentSize(), QSizeF(horseWidth, horseHeight));
        // resources/horse@2x.png is the same SVG rendered by another renderer at this size;
        // the two differ at most in how the edges are smoothed.
        const QImage bitmap(QStringLiteral(CANTERLY_SOURCE_DIR "/resources/horse@2x.png"));
        QCOMPARE(bitmap.size(), picture.size());
        const double difference = meanDifference(picture.toImage(), bitmap);
        QVERIFY2(difference < 1.5,
                 qPrintable(QStringLiteral("mean difference %1").arg(difference)));
        // A blown-up picture of half the resolution would differ more.
        const QImage blownUp = horsePicture(LayoutScale(15), 1).toImage().scaled(picture.size());
        QVERIFY(meanDifference(blownUp, bitmap) > difference);
    }

    void theLayoutIsTheOneAtRatioOne()
    {
        const LayoutScale twips = LayoutScale::fittingApplicationFont();
        QCOMPARE(windows->raceWindow().scale().twipsPerPixel(), twips.twipsPerPixel());
        QCOMPARE(windows->betForm().scale().twipsPerPixel(), twips.twipsPerPixel());
        QCOMPARE(windows->aboutWindow()->scale().twipsPerPixel(), twips.twipsPerPixel());
        QCOMPARE(windows->raceWindow().centralWidget()->size(), twips.size(8010, 6060));
        QCOMPARE(windows->betForm().size(), twips.size(4095, 2055));
        QCOMPARE(windows->aboutWindow()->size(), twips.size(5160, 3150));

        const AtRatioOne reference = atRatioOne();
        QVERIFY2(!reference.layout.isEmpty(), "the run at ratio 1 printed no layout");
        const QStringList here = layoutOf(*windows);
        for (qsizetype i = 0; i < std::max(here.size(), reference.layout.size()); ++i)
            QCOMPARE(here.value(i), reference.layout.value(i));

        // Twice the pixels of the picture at ratio 1, give or take the rounding of each.
        const QSize pixels = horsePixels(*windows);
        QVERIFY2(std::abs(pixels.width() - 2 * reference.horsePixels.width()) <= 1 &&
                     std::abs(pixels.height() - 2 * reference.horsePixels.height()) <= 1,
                 qPrintable(QStringLiteral("%1 x %2 here, %3 x %4 at ratio 1")
                                .arg(pixels.width())
                                .arg(pixels.height())
                                .arg(reference.horsePixels.width())
                                .arg(reference.horsePixels.height())));
    }

    void theWindowIconIsSharpAt32Pixels()
    {
        const QIcon icon = windows->raceWindow().windowIcon();
        QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
        const QPixmap pixmap = icon.pixmap(32);
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        QCOMPARE(pixmap.size(), QSize(64, 64));
        // As sharp as the largest icon made smaller, not the 32 pixel one blown up.
        const QImage large = QImage(QStringLiteral(CANTERLY_SOURCE_DIR "/resources/icons/256.png"))
                                 .scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage blownUp = QImage(QStringLiteral(":/resources/icons/32.png"))
                                   .scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage shown = onWhite(pixmap.toImage());
        QVERIFY(meanDifference(shown, onWhite(large)) < meanDifference(shown, onWhite(blownUp)));
        QCOMPARE(windows->betForm().windowIcon().pixmap(32).size(), QSize(64, 64));
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--print-layout") == 0) {
        describeApplication();
        testing::ScriptedRandom random;
        auto windows = openWindows(random);
        QTextStream out(stdout);
        for (const QString& line : layoutOf(*windows))
            out << line << '\n';
        const QSize pixels = horsePixels(*windows);
        out << "horse pixels " << pixels.width() << ' ' << pixels.height() << '\n';
        return 0;
    }
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hidpi_test.moc"
