#pragma once

class QLabel;
class QString;

namespace canterly {

// Workaround (Orca 43, Orca 48): a label that Orca 43 and 48 both say and braille once with the
// control it labels. Re-check when either changes.
// Orca 43 says a text or check box by its label alone when it has one, and an image by its
// label and then its name unless each word of the name is in the label; it reads a label that
// is no plain label by its text. Orca 48 says the label and then the name unless one holds the
// other and has more than three words, or the two are 70 % alike; it reads a label by its name.
// So a spoken label is presented as a paragraph whose text is the whole of what is said, the
// control's name included, and whose name is that without the control's name.
// Call it before such a label is made; later calls change nothing.
void presentSpokenLabels();
// Sets what the label tells: `said`, the whole, and `withoutName`, the whole less the name of
// the control it labels, which Orca 48 adds itself.
void setSpokenText(QLabel& label, const QString& said, const QString& withoutName);

} // namespace canterly
