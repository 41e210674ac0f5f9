#pragma once

class QMessageBox;

namespace canterly {

// Orca says an alert's label, from its labelled-by relation, with its role, and shows it on the
// braille line with the name; a text in the box that labels nothing it says as well, and does
// not show in braille. So the game's message box is labelled by its text: the text is said once,
// also when Orca presents only the focused OK button with the box around it, and is on the
// braille line of the OK button.
// Call it before the box is made: it tells Qt, once for the program, how to present such boxes.
void presentMessageBoxesByTheirText();
// Call it on a box once its text is set.
void labelMessageBoxByItsText(QMessageBox& box);

// A screen reader breaks off what it says at every key press, a message box's text included: so
// once a key pressed in the box is up, while the box stays open, the box tells its text again
// by a notification inside it (accessibility/announcer.h), which is said after the key's echo.
// A key that closes the box tells nothing. Nothing is told while no assistive technology is
// active. Call it on a box once its buttons are made.
void tellTextAgainAfterKeys(QMessageBox& box);

} // namespace canterly
