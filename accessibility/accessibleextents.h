#pragma once

#include <QPoint>
#include <QRect>
#include <QVersionNumber>

class QScreen;

namespace canterly {

// Whether Qt's AT-SPI bridge, in the given Qt, gives places in its logical pixels: so it does
// in every Qt measured, 6.4.2 to 6.11.2 (each bridge hands on QAccessibleInterface::rect() as
// it is). A newer Qt is taken to scale them itself until measured, so that no place is ever
// scaled twice, by Qt and by the program.
bool qtBridgeGivesLogicalPixels(const QVersionNumber& qt);

// Workaround (Qt 6.4.2; not reported): Qt's AT-SPI bridge gives every place on the screen (an
// object's extents, the object at a point, a text's character boxes) in Qt's logical pixels, while
// on X11 assistive technologies (magnifiers, Orca's pointer clicks) work in the X server's device
// pixels: at a scale of 1.5 or 2 every place is off by a third or a half. Re-check when Qt changes
// (qtBridgeGivesLogicalPixels()).
//
// Has every accessible object of the program report its places in device pixels on X11, from
// then on, with a Qt whose bridge gives logical ones (the Qt it runs with, not the one it was
// built with); elsewhere (Wayland) and with any other Qt the desktop gets Qt's own. Call it
// after the program's own interface factories are installed: it wraps whatever interface they
// or Qt make.
void reportExtentsInDevicePixels();

// A logical rectangle or point on the screen in the screen's device pixels, and back: the
// screen's top left corner is the same in both, the rest is scaled by its device pixel ratio.
QRect deviceRect(const QRect& logical, const QScreen* screen);
QPoint logicalPoint(const QPoint& device, const QScreen* screen);

} // namespace canterly
