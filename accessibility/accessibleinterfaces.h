#pragma once

#include <QMetaObject>
#include <vector>

namespace canterly {

// Installs, once for the program, the accessible interfaces that differ from Qt's own (later
// calls change nothing); call it before the windows are built:
//   * the top-level QWidget windows of the classes given (a subclass counts as its class) are
//     presented as windows, the role "frame" with the caption as their name, rather than as a
//     plain panel (or Qt's main window), and inactive from the moment a modal box opens over
//     them, so that a screen reader breaks off what it says of the window for the box;
//   * the widget named notificationObjectName is a notification;
//   * every check box and text box of the program gets the interface of accessiblecheckbox.h
//     and accessibletext.h;
//   * every place is told in device pixels on X11 (accessibleextents.h);
//   * a text box's selection and caret events reach the desktop only while it has the focus,
//     as a GTK entry's do;
//   * the AT-SPI calls that Qt's bridge would loop over for ever are bounded by the text
//     (boundedatspicalls.h).
void installAccessibleInterfaces(std::vector<const QMetaObject*> framedWindows);

// A widget of this object name is presented as a notification, which a screen reader speaks
// when it comes on screen.
inline constexpr char notificationObjectName[] = "announcer";

} // namespace canterly
