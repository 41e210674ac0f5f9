#pragma once

class QAction;
class QString;
class QWidget;

namespace canterly {

// A modal box with the text, one OK button, no icon and the title "Canterly"; returns once the
// player has dismissed it, and gives the keyboard back to the window it stood over. The game's
// quit action, if given, takes its keys in the box as well (the box is modal, so the other
// windows' keys are blocked): it closes the box after it has run.
void showMessageBox(QWidget* parent, const QString& text, QAction* quit = nullptr);

} // namespace canterly
