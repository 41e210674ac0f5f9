#pragma once

#include "twips.h"

#include <QMargins>
#include <QRect>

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
// the program has been shown, until then what desktops usually draw.
QMargins windowFrame(const QWidget* window = nullptr);

// Whether the three windows, at this scale, each fit the available area with their extras.
bool windowsFit(const Twips& twips, const QRect& available, const WindowExtras& extras);

// The scale for windows on a screen with this available area. It is the one that fits the
// application's font where the windows fit at it. Where they do not, the fonts are made smaller,
// down to a size that is still easy to read, and the scale follows them, free of the layouts'
// own 15 twips a pixel: the coarsest at which every text still fits its control. Each window then
// fits the screen; on a screen too small even for that, the windows are as small as the smallest
// readable text allows.
Twips twipsForScreen(const QRect& available, const WindowExtras& extras);

// The top-left corner of a window's frame at the wanted one, moved just enough for the frame to
// lie inside the available area; a frame larger than the area keeps its top-left corner inside.
QPoint insideArea(const QRect& frame, const QRect& available);

// The available area of the screen that the windows open on.
QRect availableScreenArea();

} // namespace canterly
