#include "layout/windowsize.h"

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
#include <limits>
#include <vector>

namespace canterly {
namespace {

// A desktop's usual title bar and borders, for as long as no real frame has been seen.
constexpr QMargins usualFrame(4, 32, 4, 4);

// 7 points at 96 dots an inch: the smallest text that is still easy to read.
constexpr double smallestReadablePoints = 7;
constexpr double fontScaleStep = 1.0 / 32;

// Workaround (GNOME Shell 43): its top bar is kept free, which it does not report to a Wayland
// client. Re-check when GNOME Shell changes.
// Panels that a desktop keeps at the screen's edges without telling a Wayland client, in
// logical pixels, by the desktop's name in XDG_CURRENT_DESKTOP. The platform then reports the
// whole screen as available.
struct UnreportedPanel
{
    const char* desktop;
    int top;
};
constexpr UnreportedPanel unreportedPanels[] = {
    {"GNOME", 32}, // GNOME Shell's top bar
};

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
                      qgetenv("XDG_CURRENT_DESKTOP"));
}

QRect usableArea(const QRect& available, const QRect& whole, bool waylandClient,
                 const QByteArray& currentDesktops)
{
    QRect area = available;
    if (!waylandClient || available != whole)
        return area;
    const QList<QByteArray> desktops = currentDesktops.split(':');
    for (const UnreportedPanel& panel : unreportedPanels)
        if (std::any_of(desktops.begin(), desktops.end(), [&panel](const QByteArray& desktop) {
                return desktop.compare(panel.desktop, Qt::CaseInsensitive) == 0;
            }))
            area.setTop(area.top() + panel.top);
    return area;
}

double smallestReadablePointSize(const QScreen* screen)
{
    const double dotsPerLogicalInch = screen->logicalDotsPerInchY() * screen->devicePixelRatio();
    return dotsPerLogicalInch > 0 ? smallestReadablePoints * 96 / dotsPerLogicalInch
                                  : smallestReadablePoints;
}

bool windowFits(const LayoutScale& twips, const layout::Window& window, const QRect& area,
                const WindowExtras& extras)
{
    const QSize size = twips.size(window.width, window.height).grownBy(extras.frame) +
                       QSize(0, extras.menuBarHeight);
    return size.width() <= area.width() && size.height() <= area.height();
}

LayoutScale twipsForWindow(const layout::Window& window, const QRect& area,
                           const WindowExtras& extras, double smallestPointSize)
{
    const LayoutScale usual = usualTwips();
    if (windowFits(usual, window, area, extras))
        return usual;

    // A font sized in pixels rather than points keeps its size.
    const double pointSize = QGuiApplication::font().pointSizeF();
    const double smallestScale = pointSize > smallestPointSize ? smallestPointSize / pointSize : 1;
    // In steps, and last at the smallest readable size itself.
    LayoutScale twips = usual;
    for (double fontScale = 1 - fontScaleStep; fontScale > smallestScale - fontScaleStep;
         fontScale -= fontScaleStep) {
        twips = fittingNow(std::max(fontScale, smallestScale), std::numeric_limits<double>::max());
        if (windowFits(twips, window, area, extras))
            return twips;
    }
    return twips;
}

QPoint insideArea(const QRect& frame, const QRect& available)
{
    QPoint corner = frame.topLeft();
    corner.setX(
        std::max(available.left(), std::min(corner.x(), available.right() + 1 - frame.width())));
    corner.setY(
        std::max(available.top(), std::min(corner.y(), available.bottom() + 1 - frame.height())));
    return corner;
}

Fit fitWindow(QWidget* window, QWidget* client, const layout::Window& layout, int menuBarHeight,
              Fitting fitting)
{
    const WindowExtras extras{windowFrame(window), menuBarHeight};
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
    const LayoutScale twips =
        screen ? twipsForWindow(layout, area, extras, smallestReadablePointSize(screen))
               : usualTwips();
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
        // Workaround (sway 1.7): a tile is as large as the layout of the tiles makes it, however
        // much more the window asks for as its minimum, and the rest of the window is cut off.
        // A Wayland client is not told whether it is tiled, so there the client is always in
        // its scroll area, which shows bars only while the window is smaller than its client.
        // Re-check when a tiling compositor honours minimum sizes or tells the client its tile.
        const bool scroll = tooLarge || waylandClient();
        if (auto* main = qobject_cast<QMainWindow*>(window))
            showInScrollArea(main, client, scroll);
        if (scroll && !area.isEmpty())
            window->resize(scrolledWindowSize(window, size, menuBarHeight,
                                              area.size().shrunkBy(extras.frame)));
        else
            window->adjustSize(); // the client area with the menu bar, as it will be shown
    }
    // The default QFont sets nothing, so the client follows the application's font again.
    client->setFont(twips.fontScale() != 1 ? twips.font(layout::Font::Default) : QFont());

    const QRect frame(wanted, window->size().grownBy(extras.frame));
    window->move(area.isEmpty() ? wanted : insideArea(frame, area));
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
