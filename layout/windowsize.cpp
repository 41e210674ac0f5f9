#include "layout/windowsize.h"

#include "desktop/desktopplatform.h"
#include "desktop/x11desktop.h"

#include <QApplication>
#include <QByteArray>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace canterly {
namespace {

// A desktop's usual title bar and borders, for as long as no real frame has been seen.
constexpr QMargins usualFrame(4, 32, 4, 4);

// 7 points at 96 dots an inch: the smallest text that is still easy to read.
constexpr double smallestReadablePoints = 7;
constexpr double fontScaleStep = 1.0 / 32;

// GNOME Shell's top bar, in logical pixels.
constexpr int gnomeShellTopBar = 32;

// LayoutScale::fitting for the application's font and style now, measured once for each font scale:
// the windows are fitted one by one, and again when the screens change.
LayoutScale fittingNow(double fontScale, double maxTwipsPerPixel)
{
    struct Known
    {
        QString font;
        QString style;
        double fontScale;
        double maxTwipsPerPixel;
        double twipsPerPixel;
    };
    static std::vector<Known> known;
    const QString font = QApplication::font().key();
    const QString style = QApplication::style()->name();
    for (const Known& entry : known)
        if (entry.font == font && entry.style == style && entry.fontScale == fontScale &&
            entry.maxTwipsPerPixel == maxTwipsPerPixel)
            return LayoutScale(entry.twipsPerPixel, fontScale);
    const LayoutScale twips = LayoutScale::fitting(fontScale, maxTwipsPerPixel);
    known.push_back({font, style, fontScale, maxTwipsPerPixel, twips.twipsPerPixel()});
    return twips;
}

LayoutScale usualTwips()
{
    return fittingNow(1, LayoutScale::nativeTwipsPerPixel);
}

// Puts a main window's client into a scroll area that fills the window, or takes it out again.
void showInScrollArea(QMainWindow* window, QWidget* client, bool scroll)
{
    auto* scroller = qobject_cast<QScrollArea*>(window->centralWidget());
    if (scroll == (scroller != nullptr))
        return;
    if (scroll) {
        window->takeCentralWidget();
        scroller = new QScrollArea;
        scroller->setObjectName(QStringLiteral("scroller"));
        scroller->setFrameShape(QFrame::NoFrame);
        // Not a stop of its own in the focus order: the controls in it are, and each one that
        // takes the focus is scrolled into view by its window.
        scroller->setFocusPolicy(Qt::NoFocus);
        scroller->setWidget(client);
        window->setCentralWidget(scroller);
    } else {
        scroller->takeWidget();
        window->setCentralWidget(client); // and deletes the scroll area
    }
    client->show();
}

// The size of a main window that shows its client of this size in a scroll area, within the
// room the area leaves inside the frame: the whole client where there is room for it on an
// axis, with a scroll bar on the other.
QSize scrolledWindowSize(const QWidget* window, QSize client, int menuBarHeight, QSize room)
{
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    const QSize whole = client + QSize(0, menuBarHeight);
    const bool scrollsDown = whole.height() > room.height();
    const bool scrollsAcross = whole.width() + (scrollsDown ? bar : 0) > room.width();
    return QSize(std::min(whole.width() + (scrollsDown ? bar : 0), room.width()),
                 std::min(whole.height() + (scrollsAcross ? bar : 0), room.height()));
}

bool waylandClient()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// A logical place or length in device pixels, rounded as Qt rounds a window's place and size.
int devicePixels(int logical, qreal ratio)
{
    return qRound(logical * ratio);
}

// The device pixels of a place or length on the screen that Qt reports in logical pixels,
// rounded from the device's: where the logical pixels make a whole number of device pixels,
// that number (a 1280 x 720 screen at 2 is 640 x 360, not 639.5 x 359.5 rounded up), else the
// fewest they can have been rounded from (1366 at 1.5 is reported as 911, which makes 1366.5).
int screenDevicePixels(int logical, qreal ratio)
{
    const double exact = ratio * logical;
    if (logical <= 0 || std::abs(exact - std::round(exact)) < 1e-9)
        return static_cast<int>(std::round(exact));
    return static_cast<int>(std::ceil(ratio * (logical - 0.5) - 1e-9));
}

} // namespace

QMargins windowFrame(const QWidget* window)
{
    // A window not yet mapped has no frame yet, as one on a desktop that draws none.
    if (window && window->windowHandle() && window->isVisible() &&
        !window->windowHandle()->frameMargins().isNull())
        return window->windowHandle()->frameMargins();
    for (const QWindow* shown : QGuiApplication::topLevelWindows())
        if (shown->isVisible() && shown->type() == Qt::Window && !shown->frameMargins().isNull())
            return shown->frameMargins();
    // With nobody to draw one, a frame guessed would move the windows further than they must.
    if (onX11WithoutWindowManager())
        return {};
    return usualFrame;
}

QRect usableArea(const QScreen* screen)
{
    return usableArea(screen->availableGeometry(), screen->geometry(), waylandClient(),
                      gnomeSession([](const char* name) { return qgetenv(name); }));
}

// Workaround (GNOME Shell 43; not reported): its top bar is kept free, which it does not report to
// a Wayland client: the platform then gives the whole screen as available. Re-check when GNOME
// Shell changes.
QRect usableArea(const QRect& available, const QRect& whole, bool waylandClient, bool gnome)
{
    QRect area = available;
    if (waylandClient && gnome && available == whole)
        area.setTop(area.top() + gnomeShellTopBar);
    return area;
}

double smallestPointSize(const QScreen* screen)
{
    return smallestPointSize(QGuiApplication::font().pointSizeF(),
                             screen->logicalDotsPerInchY() * screen->devicePixelRatio());
}

double smallestPointSize(double applicationPointSize, double dotsPerLogicalInch)
{
    if (dotsPerLogicalInch <= 0)
        return smallestReadablePoints;
    const double readable = smallestReadablePoints * 96 / dotsPerLogicalInch;
    if (dotsPerLogicalInch <= 96 || applicationPointSize <= 0)
        return readable;
    return std::max(readable, applicationPointSize * 96 / dotsPerLogicalInch);
}

bool windowFits(const LayoutScale& twips, const layout::Window& window, const QRect& area,
                const WindowExtras& extras)
{
    const QSize size = twips.size(window.width, window.height).grownBy(extras.frame) +
                       QSize(0, extras.menuBarHeight);
    return size.width() <= area.width() && size.height() <= area.height();
}

bool keptPartFits(const LayoutScale& twips, const layout::Window& window, const QRect& area,
                  const WindowExtras& extras)
{
    if (!extras.clientScrolls || window.keptInView.width <= 0 || window.keptInView.height <= 0)
        return false;
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize view = area.size().shrunkBy(extras.frame) - QSize(bar, extras.menuBarHeight + bar);
    const QRect kept = twips.rect(window.keptInView);
    return kept.width() <= view.width() && kept.height() <= view.height();
}

LayoutScale twipsForWindow(const layout::Window& window, const QRect& area,
                           const WindowExtras& extras, double smallestPointSize)
{
    const auto fits = [&](const LayoutScale& twips) {
        return windowFits(twips, window, area, extras) || keptPartFits(twips, window, area, extras);
    };
    const LayoutScale usual = usualTwips();
    if (fits(usual))
        return usual;

    // A font sized in pixels rather than points keeps its size.
    const double pointSize = QGuiApplication::font().pointSizeF();
    const double smallestScale = pointSize > smallestPointSize ? smallestPointSize / pointSize : 1;
    // In steps, and last at the smallest readable size itself.
    LayoutScale twips = usual;
    for (double fontScale = 1 - fontScaleStep; fontScale > smallestScale - fontScaleStep;
         fontScale -= fontScaleStep) {
        twips = fittingNow(std::max(fontScale, smallestScale), std::numeric_limits<double>::max());
        if (fits(twips))
            return twips;
    }
    return twips;
}

// Workaround (Qt 6.4.2, Qt 6.8.2; not reported): Qt rounds a window's logical place and size to
// device pixels each on its own, so a window flush with the screen's edge in logical pixels can end
// a device pixel past it (at 1.5, 27 + 485 logical rows of 512 make 41 + 728 device rows of 768):
// the place and size are chosen so that their device pixels lie inside. Re-check when Qt changes.
QPoint insideArea(const QRect& frame, const QRect& available, qreal devicePixelRatio,
                  QPoint screenOrigin)
{
    // On one axis: the corner in logical pixels, then back by whole logical pixels until its
    // device pixels end within the area's.
    const auto inside = [devicePixelRatio](int corner, int size, int start, int length,
                                           int origin) {
        corner = std::max(start, std::min(corner, start + length - size));
        const int areaEnd = origin + screenDevicePixels(start - origin, devicePixelRatio) +
                            screenDevicePixels(length, devicePixelRatio);
        const int deviceSize = devicePixels(size, devicePixelRatio);
        while (corner > start &&
               origin + devicePixels(corner - origin, devicePixelRatio) + deviceSize > areaEnd)
            --corner;
        return corner;
    };
    return QPoint(
        inside(frame.x(), frame.width(), available.x(), available.width(), screenOrigin.x()),
        inside(frame.y(), frame.height(), available.y(), available.height(), screenOrigin.y()));
}

QSize sizeWithinDevicePixels(const QSize& area, qreal devicePixelRatio)
{
    const auto within = [devicePixelRatio](int length) {
        const int fewest = screenDevicePixels(length, devicePixelRatio);
        int size = length;
        while (size > 0 && devicePixels(size, devicePixelRatio) > fewest)
            --size;
        return size;
    };
    return QSize(within(area.width()), within(area.height()));
}

Fit fitWindow(QWidget* window, QWidget* client, const layout::Window& layout, int menuBarHeight,
              Fitting fitting)
{
    const WindowExtras extras{windowFrame(window), menuBarHeight, client != window};
    QPoint wanted;
    const QScreen* screen = nullptr;
    if (fitting == Fitting::Opening) {
        const LayoutScale usual = usualTwips();
        wanted = QPoint(usual.pixels(layout.left), usual.pixels(layout.top));
        screen = QGuiApplication::screenAt(wanted);
    } else {
        // A window whose screen went away has been given another one by Qt, but may stand
        // outside every screen.
        const QRect frame = window->frameGeometry();
        wanted = frame.topLeft();
        screen = QGuiApplication::screenAt(frame.center());
        if (!screen)
            screen = QGuiApplication::screenAt(wanted);
        if (!screen)
            screen = window->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? usableArea(screen) : QRect();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1;
    const LayoutScale twips =
        screen ? twipsForWindow(layout, area, extras, smallestPointSize(screen)) : usualTwips();
    if (fitting == Fitting::Opening)
        wanted = QPoint(twips.pixels(layout.left), twips.pixels(layout.top));

    // The layout's size is also the smallest: shrunk, the window would hide its controls.
    const QSize size = twips.size(layout.width, layout.height);
    if (client == window) {
        window->setMinimumSize(size);
        window->resize(size);
    } else {
        client->setFixedSize(size);
        // Where even the smallest readable text leaves the window larger than the area, its
        // client scrolls, so that every control can still be brought into view.
        const bool tooLarge = screen && !area.isEmpty() && !windowFits(twips, layout, area, extras);
        // Workaround (sway 1.7; not reported): a tile is as large as the layout of the tiles makes
        // it, however much more the window asks for as its minimum, and the rest of the window is
        // cut off. A Wayland client is not told whether it is tiled, so there the client is always
        // in its scroll area, which shows bars only while the window is smaller than its client.
        // Re-check when a tiling compositor honours minimum sizes or tells the client its tile.
        const bool scroll = tooLarge || waylandClient();
        if (auto* main = qobject_cast<QMainWindow*>(window))
            showInScrollArea(main, client, scroll);
        if (scroll && !area.isEmpty())
            window->resize(scrolledWindowSize(
                window, size, menuBarHeight,
                sizeWithinDevicePixels(area.size(), ratio).shrunkBy(extras.frame)));
        else
            window->adjustSize(); // the client area with the menu bar, as it will be shown
    }
    // The default QFont sets nothing, so the client follows the application's font again.
    client->setFont(twips.fontScale() != 1 ? twips.font(layout::Font::Default) : QFont());

    const QRect frame(wanted, window->size().grownBy(extras.frame));
    window->move(area.isEmpty() ? wanted
                                : insideArea(frame, area, ratio, screen->geometry().topLeft()));
    return {twips, extras.frame};
}

bool frameChanged(const QWidget* window, const Fit& fit)
{
    return windowFrame(window) != fit.frame;
}

ScreenWatch::ScreenWatch(QObject* parent) : QObject(parent), m_settle(new QTimer(this))
{
    // A screen that goes away is still listed while its removal is signalled, and its windows
    // are given another screen only afterwards.
    m_settle->setSingleShot(true);
    m_settle->setInterval(0);
    connect(m_settle, &QTimer::timeout, this, &ScreenWatch::changed);
    const auto settle = [this] { m_settle->start(); };
    connect(qApp, &QGuiApplication::screenAdded, this, [this, settle](QScreen* screen) {
        watch(screen);
        settle();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, settle);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, settle);
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
}

void ScreenWatch::watch(QScreen* screen)
{
    connect(screen, &QScreen::availableGeometryChanged, m_settle, [this] { m_settle->start(); });
}

} // namespace canterly
