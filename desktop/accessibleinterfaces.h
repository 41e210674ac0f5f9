#pragma once

#include <QMetaObject>
#include <vector>

namespace canterly {

// The windows whose accessible interfaces differ from Qt's own, by their classes (a subclass
// counts as its class).
struct AccessibleWindows
{
    // Top-level QWidget windows presented as windows, the role "frame" with the caption as
    // their name, like a main window, rather than as a plain panel.
    std::vector<const QMetaObject*> framed;
    // Windows whose text boxes get a text interface of their own (see accessibleinterfaces.cpp).
    std::vector<const QMetaObject*> withTextBoxes;
};

// Installs those interfaces, once for the program; later calls change nothing. Call it before
// the windows are built.
void installAccessibleInterfaces(AccessibleWindows windows);

// A widget of this object name is presented as a notification, which a screen reader speaks
// when it comes on screen.
inline constexpr char notificationObjectName[] = "raceAnnouncer";

} // namespace canterly
