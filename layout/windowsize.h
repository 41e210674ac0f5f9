#pragma once

// How big a window is and where it stands: the one place that decides it.
//
// 1. Its layout (layout.h) gives, in twips, the window's client area, its place on the screen
//    and every control's place in the client area.
// 2. The twips scale (layoutscale.h) turns twips into logical pixels and gives the controls their
//    fonts. LayoutScale::fitting picks the largest scale, at most the layouts' own 15 twips a
//    pixel, at which every caption and usual game text fits its control in those fonts.
// 3. The screen the window stands on bounds it: each window is fitted to the usable area of its
//    own screen (twipsForWindow), with the desktop's font wherever the window fits at it, or
//    where its client scrolls and the part kept in view (the race's result row) fits the view.
// 4. fitWindow applies the result: the client area is the layout's size at the scale, and also
//    the window's minimum size; the controls are placed at the same scale (BuiltControls::place);
//    the frame lies inside the usable area, to the device pixel, at the layout's place where it
//    fits there, else moved just enough.
// When a screen is added or removed or its usable area changes, ScreenWatch says so and every
// window is fitted again by the same rules, to the screen it then stands on.

#include "layout/layout.h"
#include "layout/layoutscale.h"

#include <QMargins>
#include <QObject>
#include <QRect>

class QScreen;
class QTimer;
class QWidget;

namespace canterly {

// What a window needs around its client area on the desktop: the frame's title bar and borders,
// and the menu bar of the race window; and whether its client can scroll inside it (the race
// window's can; a window that is its own client cannot).
struct WindowExtras
{
    QMargins frame;
    int menuBarHeight = 0;
    bool clientScrolls = false;
};

// The frame that the desktop draws around a top-level window: the real one once a window of
// the program has been shown, until then what desktops usually draw; none on X11 without a
// window manager.
QMargins windowFrame(const QWidget* window = nullptr);

// The part of the screen that a window may take: the available area that the platform reports,
// less the room of a panel that the desktop keeps but does not tell a Wayland client about.
QRect usableArea(const QScreen* screen);
// The same from the screen's available and whole areas, whether the program is a Wayland
// client, and whether the session is GNOME's (gnomeSession()).
QRect usableArea(const QRect& available, const QRect& whole, bool waylandClient, bool gnome);

// The smallest text, in points of the screen's logical pixels, that a window is given there:
// 7 points at 96 dots an inch on the device, below which text is hard to read, whatever the
// device pixel ratio and font DPI; and on a screen scaled up (more than 96 dots a logical inch),
// never fewer device pixels than the application's font takes unscaled, so that scaling up
// never makes text smaller.
double smallestPointSize(const QScreen* screen);
// The same for the application's font of this point size (0 where it is sized in pixels) on a
// screen of this many device dots a logical inch.
double smallestPointSize(double applicationPointSize, double dotsPerLogicalInch);

// Whether the window, at this scale, fits the area with its extras.
bool windowFits(const LayoutScale& twips, const layout::Window& window, const QRect& area,
                const WindowExtras& extras);
// Whether the window's client scrolls in it and, at this scale, the part of the client kept in
// view fits what the window shows of its client in the area, with both scroll bars.
bool keptPartFits(const LayoutScale& twips, const layout::Window& window, const QRect& area,
                  const WindowExtras& extras);

// The scale for a window in this usable area. It is the one that fits the application's font
// where the window fits at it, or where its client scrolls and the part kept in view fits (the
// rest scrolls before the text shrinks). Where neither holds, the fonts are made smaller, down
// to the smallest point size, and the scale follows them, free of the layouts' own 15 twips a
// pixel: the coarsest at which every text still fits its control. The window then fits the
// area, or its part kept in view does; in an area too small even for that, the window is as
// small as the smallest text allows.
LayoutScale twipsForWindow(const layout::Window& window, const QRect& area,
                           const WindowExtras& extras, double smallestPointSize);

// The top-left corner of a window's frame at the wanted one, moved just enough for the frame to
// lie inside the available area, to the device pixel at this device pixel ratio on a screen
// whose top-left corner is screenOrigin; a frame larger than the area keeps its top-left corner
// inside. Qt rounds a window's logical place and size to device pixels each on its own, so that
// at a ratio such as 1.5 a frame flush with the area's far edge in logical pixels can end one
// device pixel past it.
QPoint insideArea(const QRect& frame, const QRect& available, qreal devicePixelRatio = 1,
                  QPoint screenOrigin = {});
// The largest size, no larger than the area's, whose device pixels at this ratio lie within the
// area's, as Qt rounds them.
QSize sizeWithinDevicePixels(const QSize& area, qreal devicePixelRatio);

// What a window was fitted with: the scale at which its controls are to be placed, and the
// desktop's frame as it was reckoned then (a guess until a window of the program has shown).
struct Fit
{
    LayoutScale scale;
    QMargins frame;
    bool shown = false; // the window has shown since it opened
};

// Sizes and places a top-level window whose client area (the window itself, or its central
// widget) holds the layout's controls, by the rules above. A window that opens stands on the
// screen at its layout's place; one fitted again, on the screen where it stands now.
enum class Fitting { Opening, Again };
Fit fitWindow(QWidget* window, QWidget* client, const layout::Window& layout, int menuBarHeight,
              Fitting fitting);

// Before a window shows: whether it was fitted with another frame than the desktop's now known,
// and so needs fitting again; one that never showed, as though it were opening.
bool frameChanged(const QWidget* window, const Fit& fit);
inline Fitting refitting(const Fit& fit)
{
    return fit.shown ? Fitting::Again : Fitting::Opening;
}

// Emits changed() once, from the event loop, after screens were added or removed or a screen's
// available area changed, however many of those came together.
class ScreenWatch final : public QObject
{
    Q_OBJECT

public:
    explicit ScreenWatch(QObject* parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    void watch(QScreen* screen);

    QTimer* m_settle;
};

} // namespace canterly
