#pragma once

#include <QByteArray>
#include <functional>

namespace canterly {

// Reads one environment variable; empty when it is unset.
using EnvironmentReader = std::function<QByteArray(const char* name)>;

// Workaround (Qt 6.4.2, Mutter 43): GNOME gets the game through Xwayland, where it places its
// message boxes and About window itself. Re-check when either changes.
// The platform plugin that the desktop needs instead of Qt's own choice, or nothing. On GNOME
// the game runs through Xwayland (xcb): mutter 43 places a Wayland client's message boxes and
// About window where it likes, and offers a Qt 6.4 client no protocol to ask for them to stand
// over their window; as an X11 client the game places them itself. Nothing is chosen when the
// player chose (QT_QPA_PLATFORM, -platform) or there is no X display to go through.
QByteArray platformForDesktop(const EnvironmentReader& environment, int argc,
                              const char* const* argv);

// Sets QT_QPA_PLATFORM to that choice, if any; before the application object is made.
void choosePlatformForDesktop(int argc, const char* const* argv);

} // namespace canterly
