#pragma once

// What the program asks of an X11 desktop directly; on other platforms these ask nothing.

class QPalette;
class QWidget;

namespace canterly {

// Asks the window manager to draw a top-level window's frame dark or light, to go with the
// palette. On X11 that is the window's _GTK_THEME_VARIANT property ("dark" or "light"), which
// mutter, KWin and xfwm4 read; elsewhere there is no such request and this does nothing. Does
// nothing either for a window whose native window does not exist yet.
void requestFrameVariant(QWidget* window, bool dark);

// Whether the windows are on X11 with no window manager running (none has set the root
// window's _NET_SUPPORTING_WM_CHECK): then no frame is drawn around them. False elsewhere.
bool onX11WithoutWindowManager();

// Whether a palette is dark: light text on a dark window.
bool isDark(const QPalette& palette);

} // namespace canterly
