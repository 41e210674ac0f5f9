#pragma once

class QString;
class QWidget;

namespace canterly {

// Workaround (Orca 43, Orca 48; not reported): a label that Orca 43 and 48 both say and braille
// once with the control it labels. Re-check when either changes. Orca 43 says a text or check box
// by its label alone when it has one, and an image by its label and then its name unless each word
// of the name is in the label; it reads a label that is no plain label by its text. Orca 48 says
// the label and then the name unless one holds the other and has more than three words, or the two
// are 70 % alike; it reads a label by its name. So a spoken label is presented as a paragraph whose
// text is the whole of what is said, the control's name included, and whose name is that without
// the control's name. Call it before such a label is made; later calls change nothing.
void presentSpokenLabels();

// Orca says and shows on the braille line a control's label, from its labelled-by relation, with
// or in place of its name, and a description in speech only. So what the player needs with a
// control is the text of a hidden label that labels it: said once, and on the braille line.
// `text` is said before the control's name, which the label holds unless `text` begins with it.
// The label is made when first needed, beside the control; with no text it labels nothing, and
// the control's name is said.
void setSpokenLabel(QWidget* control, const QString& text);

// The control's name as Qt gives it, from its caption or the label next to it.
QString controlName(QWidget* control);

} // namespace canterly
