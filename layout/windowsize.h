#pragma once

// How big a window is and where it stands: the one place that decides it.
//
// 1. Its layout (layout.h) gives, in twips, the window's client area, its place on the screen
//    and every control's place in the client area.
// 2. The twips scale (layoutscale.h) turns twips into logical pixels and gives the controls their
//    fonts. LayoutScale::fitting picks the largest scale, at most the layouts' own 15 twips a
//    pixel, at which every caption and usual game text fits its control in those fonts.
// 3. The screen the window stands on bounds it: each window is fitted to the usable area of its
//    own screen (twipsForWindow), with the desktop's font wherever the window fits at it.
// 4. fitWindow applies the result: the client area is the layout's size at the scale, and also
//    the window's minimum size; the controls are placed at the same scale (BuiltControls::place);
//    the frame lies inside the usable area, at the layout's place where it fits there, else
//    moved just enough.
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
// and the menu bar of the race window.
struct WindowExtras
{
    QMargins frame;
    int menuBarHeight = 0;
};

// The frame that the desktop draws around a top-level window: the real one once a window of
// the program has been shown, until then what desktops usually draw; none on X11 without a
// window manager.
QMargins windowFrame(const QWidget* window = nullptr);

// The part of the screen that a window may take: the available area that the platform reports,
// less the room of a panel that the desktop keeps but does not tell a Wayland client about.
QRect usableArea(const QScreen* screen);
// The same from the screen's available and whole areas, whether the program is a Wayland
// client, and the desktop's names as XDG_CURRENT_DESKTOP gives them (colon-separated).
QRect usableArea(const QRect& available, const QRect& whole, bool waylandClient,
                 const QByteArray& currentDesktops);

// Text smaller than this many points, in the screen's logical pixels, is hard to read there:
// 7 points at 96 dots an inch on the device, whatever the device pixel ratio and font DPI.
double smallestReadablePointSize(const QScreen* screen);

// Whether the window, at this scale, fits the area with its extras.
bool windowFits(const LayoutScale& twips, const layout::Window& window, const QRect& area,
                const WindowExtras& extras);

// The scale for a window in this usable area. It is the one that fits the application's font
// where the window fits at it. Where it does not, the fonts are made smaller, down to the
// smallest readable size, and the scale follows them, free of the layouts' own 15 twips a pixel:
// the coarsest at which every text still fits its control. The window then fits the area; in an
// area too small even for that, the window is as small as the smallest readable text allows.
LayoutScale twipsForWindow(const layout::Window& window, const QRect& area,
                           const WindowExtras& extras, double smallestPointSize);

// The top-left corner of a window's frame at the wanted one, moved just enough for the frame to
// lie inside the available area; a frame larger than the area keeps its top-left corner inside.
QPoint insideArea(const QRect& frame, const QRect& available);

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
