/*
 * Chooses a scale at which the program's windows fit the screen, and keeps window frames inside
 * the available area. windowsFit() is the test that twipsForScreen() repeats with ever smaller
 * fonts, and windowFrame() gives the margins that the test subtracts. Nothing is stored between
 * calls.
 */
#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <limits>

namespace canterly {
namespace {

// A desktop's usual title bar and borders, for as long as no real frame has been seen.
constexpr QMargins usualFrame(4, 32, 4, 4);

// Text smaller than this is hard to read, whatever the screen.
constexpr double smallestPointSize = 7;
// A power of two, so repeated subtraction from 1 stays exact.
constexpr double fontScaleStep = 1.0 / 32;

QSize clientSize(const Twips& twips, const layout::Window& window)
{
    return twips.size(window.width, window.height);
}

} // namespace

// Prefers the given window's own frame, then that of another visible window; null margins are
// passed over there.
QMargins windowFrame(const QWidget* window)
{
    if (window && window->windowHandle() && window->isVisible())
        return window->windowHandle()->frameMargins();
    for (const QWindow* shown : QGuiApplication::topLevelWindows())
        if (shown->isVisible() && shown->type() == Qt::Window && !shown->frameMargins().isNull())
            return shown->frameMargins();
    return usualFrame;
}

// With the usual frame, an area of 1024 by 728 leaves room for 1016 by 692. The menu bar counts
// for the race window alone.
bool windowsFit(const Twips& twips, const QRect& available, const WindowExtras& extras)
{
    const QMargins& frame = extras.frame;
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    const QSize race = clientSize(twips, layout::race::window) + QSize(0, extras.menuBarHeight);
    for (const QSize size :
         {race, clientSize(twips, layout::bet::window), clientSize(twips, layout::about::window)})
        if (size.width() > room.width() || size.height() > room.height())
            return false;
    return true;
}

Twips twipsForScreen(const QRect& available, const WindowExtras& extras)
{
    const Twips usual = Twips::fittingApplicationFont();
    if (windowsFit(usual, available, extras))
        return usual;

    // A font sized in pixels rather than points keeps its size.
    const double pointSize = QGuiApplication::font().pointSizeF();
    // At 9 points the limit is 7/9, so the loop tries 31/32 down to 25/32, about 7.03 points. With
    // a font sized in pixels pointSizeF() is -1, the limit is 1 and the loop never runs.
    const double smallestScale = pointSize > smallestPointSize ? smallestPointSize / pointSize : 1;
    Twips twips = usual;
    for (double fontScale = 1 - fontScaleStep; fontScale >= smallestScale - 1e-9;
         fontScale -= fontScaleStep) {
        twips = Twips::fitting(fontScale, std::numeric_limits<double>::max());
        if (windowsFit(twips, available, extras))
            return twips;
    }
    return twips;
}

// max() is applied last, so a frame that is too large lines up left and top. The + 1 is there
// because QRect::right() is left + width - 1: with 1920 pixels from 0, a frame 800 wide wanted at
// 1500 moves to 1120.
QPoint insideArea(const QRect& frame, const QRect& available)
{
    QPoint corner = frame.topLeft();
    corner.setX(
        std::max(available.left(), std::min(corner.x(), available.right() + 1 - frame.width())));
    corner.setY(
        std::max(available.top(), std::min(corner.y(), available.bottom() + 1 - frame.height())));
    return corner;
}

QRect availableScreenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace canterly
