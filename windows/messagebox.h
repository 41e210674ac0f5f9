#pragma once

#include <functional>

class QAction;
class QString;
class QWidget;

namespace canterly {

// Runs a command now or later (see KeyOpenedWindows::open).
using WhenKeyIsUp = std::function<void(std::function<void()>)>;

// A modal box with the text, one OK button, no icon and the title "Canterly"; returns once the
// player has dismissed it, and gives the keyboard back to the window it stood over. The game's
// quit action, if given, takes its keys in the box as well (the box is modal, so the other
// windows' keys are blocked): it closes the box after it has run. `whenKeyIsUp`, if given,
// closes the box: a key that dismissed it closes it once it is up, so that the window under it
// comes back as a window opened by a key does.
void showMessageBox(QWidget* parent, const QString& text, QAction* quit = nullptr,
                    const WhenKeyIsUp& whenKeyIsUp = {});

} // namespace canterly
