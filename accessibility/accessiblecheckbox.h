#pragma once

#include <QAccessible>

class QObject;

namespace canterly {

// The interface that assistive technologies tick a check box (QCheckBox) through, for every
// check box of the program; none for other objects. Its Toggle and Press actions return to the
// caller at once: the click they stand for runs from the event loop, after the call, as the
// player's click would, so that a message the click opens does not hold the caller up.
QAccessibleInterface* accessibleCheckBox(QObject* object);

} // namespace canterly
