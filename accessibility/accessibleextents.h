#pragma once

#include <QPoint>
#include <QRect>

class QScreen;

namespace canterly {

// Workaround (Qt 6.4.2): Qt's AT-SPI bridge gives every place on the screen (an object's
// extents, the object at a point, a text's character boxes) in Qt's logical pixels, while on
// X11 assistive technologies (magnifiers, Orca's pointer clicks) work in the X server's device
// pixels: at a scale of 1.5 or 2 every place is off by a third or a half. Re-check when Qt
// changes.
//
// Has every accessible object of the program report its places in device pixels on X11, from
// then on; elsewhere (Wayland) the desktop gets Qt's own. Call it after the program's own
// interface factories are installed: it wraps whatever interface they or Qt make.
void reportExtentsInDevicePixels();

// A logical rectangle or point on the screen in the screen's device pixels, and back: the
// screen's top left corner is the same in both, the rest is scaled by its device pixel ratio.
QRect deviceRect(const QRect& logical, const QScreen* screen);
QPoint logicalPoint(const QPoint& device, const QScreen* screen);

} // namespace canterly
