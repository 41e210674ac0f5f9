#include "accessibility/accessibletext.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QList>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace canterly {
namespace {

bool isWholeLine(QAccessible::TextBoundaryType boundary)
{
    return boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary ||
           boundary == QAccessible::NoBoundary;
}

// The places between the segments of the text, from 0 to its length, each once and in order: a
// text of n segments has n + 1 of them. Words are separated from what lies between them, as
// Qt's own interfaces separate them.
QList<int> segmentBoundaries(const QString& text, QAccessible::TextBoundaryType boundary)
{
    const auto length = static_cast<int>(text.size());
    QList<int> places{0};
    if (!isWholeLine(boundary)) {
        const QTextBoundaryFinder::BoundaryType type =
            boundary == QAccessible::WordBoundary       ? QTextBoundaryFinder::Word
            : boundary == QAccessible::SentenceBoundary ? QTextBoundaryFinder::Sentence
                                                        : QTextBoundaryFinder::Grapheme;
        QTextBoundaryFinder finder(type, text);
        // The finder answers -1 past the last boundary: every step moves forward or ends.
        for (qsizetype place = finder.toNextBoundary(); place > places.last() && place < length;
             place = finder.toNextBoundary()) {
            const bool separates = type != QTextBoundaryFinder::Word ||
                                   (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem |
                                                                QTextBoundaryFinder::EndOfItem));
            if (separates)
                places.append(static_cast<int>(place));
        }
    }
    if (length > 0)
        places.append(length);
    return places;
}

// A text box's text as assistive technologies get it: a hidden box has none, as it shows none.
QString shownText(const QLineEdit* box)
{
    if (box->isHidden())
        return {};
    return box->echoMode() == QLineEdit::Normal ? box->text() : box->displayText();
}

// Workaround (Qt 6.4.2, Orca 43; not reported): a text box's attributes come as one run over its
// whole text. Re-check when either changes.
// A text box as Qt's own interface for line edits presents it, with these differences:
//   * every query of its text answers at once and for any offset (see textSegment());
//   * its text attributes come as one run over the whole text: Qt's own answers an empty run at
//     every offset, and Orca cuts the text it speaks where the run ends ("1" for 10);
//   * a hidden box, the race window's speed boxes, has no text to assistive technologies, as it
//     has none on the screen;
//   * a box with a spoken label (spokenLabelName) is labelled by that label alone;
//   * an edit is bounded as the player's typing is: what does not fit within the box's limit on
//     its length is cut, and an insert outside the text goes to its end.
class TextBox final : public QAccessibleWidget,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface
{
public:
    explicit TextBox(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }
    bool shown() const { return !box()->isHidden(); }
    QString content() const { return shownText(box()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (shown() && type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (shown() && type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return content();
        return QAccessibleWidget::text(type);
    }

    void setText(QAccessible::Text type, const QString& text) override
    {
        if (type != QAccessible::Value) {
            QAccessibleWidget::setText(type, text);
            return;
        }
        if (editable())
            box()->setText(text); // which cuts it to the box's limit
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto relations = QAccessibleWidget::relations(match);
        const auto spoken =
            [](const QPair<QAccessibleInterface*, QAccessible::Relation>& relation) {
                return relation.second == QAccessible::Label && relation.first->object() &&
                       relation.first->object()->objectName() == QLatin1String(spokenLabelName);
            };
        if (std::any_of(relations.cbegin(), relations.cend(), spoken)) {
            relations.removeIf([&spoken](const auto& relation) {
                return relation.second == QAccessible::Label && !spoken(relation);
            });
        }
        return relations;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = box()->isReadOnly();
        state.editable = !state.readOnly;
        state.selectableText = true;
        return state;
    }

    // --- text ---

    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        // The default attributes hold everywhere: one run, from the first character to the last.
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // An end of -1 stands for the end of the text.
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = content();
        const auto [start, end] = clampedRange(startOffset, endOffset, all.size());
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(content().size()); }

    // Workaround (Qt 6.4.2; not reported): the default textAtOffset(), textBeforeOffset() and
    // textAfterOffset() loop for ever at the end of the text (a word at the caret after End in
    // "10"). Every boundary kind is answered here instead. Re-check when Qt changes.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        return answer(textSegment(content(), offset, boundary, SegmentPlace::At), startOffset,
                      endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override
    {
        return answer(textSegment(content(), offset, boundary, SegmentPlace::Before), startOffset,
                      endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override
    {
        return answer(textSegment(content(), offset, boundary, SegmentPlace::After), startOffset,
                      endOffset);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        *startOffset = box()->selectionStart();
        *endOffset = box()->selectionEnd();
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            box()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        const auto [start, end] = clampedRange(startOffset, endOffset, box()->text().size());
        box()->setSelection(start, end - start);
    }

    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(clamped(position)); }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        box()->setCursorPosition(clamped(endIndex));
        box()->setCursorPosition(clamped(startIndex));
    }

    // On the screen. The text's origin is found from the caret, whose rectangle Qt centres on
    // the caret's place whatever the box's margins and scrolling.
    QRect characterRect(int offset) const override
    {
        const QString shown = content();
        if (offset < 0 || offset >= shown.size())
            return {};
        const QFontMetrics metrics(box()->font());
        const QRect caret = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int origin =
            caret.center().x() + 1 - metrics.horizontalAdvance(shown.left(box()->cursorPosition()));
        const QRect character(origin + metrics.horizontalAdvance(shown.left(offset)), caret.top(),
                              metrics.horizontalAdvance(shown.at(offset)), caret.height());
        return QRect(box()->mapToGlobal(character.topLeft()), character.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = box()->mapFromGlobal(point);
        if (!box()->rect().contains(local))
            return -1;
        return box()->cursorPositionAt(local);
    }

    // --- editing, as the player's typing: a read-only box takes none ---

    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, {});
    }
    void insertText(int offset, const QString& text) override
    {
        const auto length = static_cast<int>(box()->text().size());
        const int place = offset >= 0 && offset <= length ? offset : length;
        replaceText(place, place, text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        if (!editable())
            return;
        const QString old = box()->text();
        const auto [start, end] = clampedRange(startOffset, endOffset, old.size());
        // As typed: what does not fit within the limit is cut, never the text already there.
        const qsizetype room =
            std::max<qsizetype>(0, box()->maxLength() - (old.size() - (end - start)));
        box()->setText(old.left(start) + text.left(room) + old.mid(end));
    }

private:
    bool editable() const { return shown() && !box()->isReadOnly(); }
    int clamped(int offset) const
    {
        return std::clamp(offset, 0, static_cast<int>(box()->text().size()));
    }

    // Offsets within 0 ... length, the end not before the start; an end of -1 is the length.
    static std::pair<int, int> clampedRange(int startOffset, int endOffset, qsizetype length)
    {
        const auto size = static_cast<int>(length);
        const int start = std::clamp(startOffset, 0, size);
        const int end = std::clamp(endOffset == -1 ? size : endOffset, start, size);
        return {start, end};
    }

    static QString answer(const TextSegment& segment, int* startOffset, int* endOffset)
    {
        *startOffset = segment.start;
        *endOffset = segment.end;
        return segment.text;
    }
};

} // namespace

TextSegment textSegment(const QString& text, int offset, QAccessible::TextBoundaryType boundary,
                        SegmentPlace place)
{
    const auto length = static_cast<int>(text.size());
    if (offset == -1)
        offset = length;
    if (offset < 0 || offset > length || length == 0)
        return {};
    const QList<int> places = segmentBoundaries(text, boundary);
    const auto segments = static_cast<int>(places.size()) - 1;
    // The segment that holds the offset; at the end, the line's, or none past the last one.
    int holding =
        static_cast<int>(std::upper_bound(places.begin(), places.end(), offset) - places.begin()) -
        1;
    if (offset == length)
        holding = isWholeLine(boundary) ? segments - 1 : segments;
    const int wanted = place == SegmentPlace::At       ? holding
                       : place == SegmentPlace::Before ? holding - 1
                                                       : holding + 1;
    if (wanted < 0 || wanted >= segments)
        return {};
    const int start = places[wanted];
    const int end = places[wanted + 1];
    return {text.mid(start, end - start), start, end};
}

QAccessibleInterface* accessibleTextBox(QObject* object)
{
    if (auto* box = qobject_cast<QLineEdit*>(object))
        return new TextBox(box);
    return nullptr;
}

} // namespace canterly
