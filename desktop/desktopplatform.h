#pragma once

#include <QByteArray>
#include <functional>

namespace canterly {

// Reads one environment variable; empty when it is unset.
using EnvironmentReader = std::function<QByteArray(const char* name)>;

// Whether the session is GNOME's: XDG_CURRENT_DESKTOP lists "GNOME" (as "ubuntu:GNOME" or
// "GNOME-Classic:GNOME" do) or XDG_SESSION_DESKTOP is "gnome".
bool gnomeSession(const EnvironmentReader& environment);

// Workaround (Qt 6.4.2, Mutter 43; not reported): GNOME gets the game through Xwayland, where it
// places its message boxes and About window itself. Re-check when either changes.
// The platform plugin that the desktop needs instead of Qt's own choice, or nothing. On GNOME the
// game runs through Xwayland (xcb): mutter 43 places a Wayland client's message boxes and About
// window where it likes, and offers a Qt 6.4 client no protocol to ask for them to stand over their
// window; as an X11 client the game places them itself. Nothing is chosen when the player set
// QT_QPA_PLATFORM or there is no X display to go through.
QByteArray platformForDesktop(const EnvironmentReader& environment);

// Workaround (Qt 6.4.2, KWin 5.27, sway 1.7; not reported): Qt's Wayland plugin draws no window
// frames of its own where the compositor draws them. Asked at the first window's show whether it
// may draw one, the plugin loads EGL and Mesa, about 40 ms of a native start of 70 ms, though every
// window of the game draws in shared memory and KWin and sway give it their own frames
// (server-side decorations). Re-check when Qt changes: a bare window's first show on Wayland under
// callgrind.
// Whether the desktop's compositor draws the windows' frames: KDE's and sway's
// (XDG_CURRENT_DESKTOP), unless the player set QT_WAYLAND_DISABLE_WINDOWDECORATION.
bool compositorDrawsFramesForDesktop(const EnvironmentReader& environment);

// Sets QT_QPA_PLATFORM to that choice, if any, and QT_WAYLAND_DISABLE_WINDOWDECORATION where the
// compositor draws the frames; before the application object is made. A -platform on the command
// line still wins: Qt reads it after the environment.
void choosePlatformForDesktop();

} // namespace canterly
