#pragma once

#include <QAccessible>
#include <QString>

class QObject;

namespace canterly {

// The interface that assistive technologies read and edit a text box (QLineEdit) through, for
// every text box of the program; none for other objects. It answers every query at once, for
// any offset, and edits as the player's typing does (see accessibletext.cpp).
QAccessibleInterface* accessibleTextBox(QObject* object);

// A text box that a label of this object name labels is labelled by that label alone: Orca joins
// the texts of several labels in no fixed order.
inline constexpr char spokenLabelName[] = "canterlySpokenLabel";

// A segment of a single line of text, as the text interface answers it: its text and offsets,
// or an empty text from -1 to -1 where there is none.
struct TextSegment
{
    QString text;
    int start = -1;
    int end = -1;

    bool operator==(const TextSegment&) const = default;
};

enum class SegmentPlace { At, Before, After };

// The segment of the boundary kind at, before or after the offset, in a text shown on one line.
// Offset -1 stands for the end of the text; any other offset outside 0 ... length has none.
// At the end, the line is the only segment there: no character, word or sentence is.
TextSegment textSegment(const QString& text, int offset, QAccessible::TextBoundaryType boundary,
                        SegmentPlace place);

} // namespace canterly
