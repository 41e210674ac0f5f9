#pragma once

class QString;
class QWidget;

namespace canterly {

// A modal box with the text, one OK button, no icon and the title "Canterly"; returns once the
// player has dismissed it, and gives the keyboard back to the window it stood over.
void showMessageBox(QWidget* parent, const QString& text);

} // namespace canterly
