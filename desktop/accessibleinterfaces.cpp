#include "accessibleinterfaces.h"

#include "accessibleextents.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>
#include <utility>

namespace canterly {
namespace {

// What installAccessibleInterfaces() was given; Qt's factories are plain functions.
AccessibleWindows& fixedWindows()
{
    static AccessibleWindows windows;
    return windows;
}

bool isOneOf(const QObject* object, const std::vector<const QMetaObject*>& classes)
{
    return object && std::any_of(classes.begin(), classes.end(), [object](const QMetaObject* type) {
               return object->metaObject()->inherits(type);
           });
}

QAccessibleInterface* topLevelWindow(QObject* object)
{
    if (isOneOf(object, fixedWindows().framed))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

// Workaround (Qt 6.4.2, Orca 43): a text box's attributes come as one run over its whole text.
// Re-check when either changes.
// A text box of the windows named to have one, as Qt's own interface for line edits presents it,
// with two differences. Its text attributes come as one run over the whole text: Qt's own answers
// an empty run at every offset, and Orca cuts the text it speaks where the run ends ("1" for 10).
// And a hidden box, the race window's speed boxes, has no text to assistive technologies, as
// it has none on the screen.
class TextBox final : public QAccessibleWidget,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface
{
public:
    explicit TextBox(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }
    bool shown() const { return !box()->isHidden(); }
    QString content() const { return shown() ? box()->text() : QString(); }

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
        write(text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = box()->isReadOnly();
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

    QString text(int startOffset, int endOffset) const override
    {
        return content().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(content().size()); }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        *startOffset = box()->selectionStart();
        *endOffset = *startOffset + static_cast<int>(box()->selectedText().size());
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
        if (selectionIndex == 0)
            box()->setSelection(startOffset, endOffset - startOffset);
    }

    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        box()->setCursorPosition(endIndex);
        box()->setCursorPosition(startIndex);
    }

    // On the screen. The text's origin is found from the caret, whose rectangle Qt centres on
    // the caret's place whatever the box's margins and scrolling.
    QRect characterRect(int offset) const override
    {
        const QString shownText = content();
        if (offset < 0 || offset >= shownText.size())
            return {};
        const QFontMetrics metrics(box()->font());
        const QRect caret = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int origin = caret.center().x() + 1 -
                           metrics.horizontalAdvance(shownText.left(box()->cursorPosition()));
        const QRect character(origin + metrics.horizontalAdvance(shownText.left(offset)),
                              caret.top(), metrics.horizontalAdvance(shownText.at(offset)),
                              caret.height());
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
        write(box()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString& text) override
    {
        write(box()->text().insert(offset, text));
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        write(box()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    void write(const QString& text)
    {
        if (shown() && !box()->isReadOnly())
            box()->setText(text);
    }
};

QAccessibleInterface* textBox(QObject* object)
{
    auto* box = qobject_cast<QLineEdit*>(object);
    if (!box || !isOneOf(box->window(), fixedWindows().withTextBoxes))
        return nullptr;
    return new TextBox(box);
}

QAccessibleInterface* fixedInterfaces(const QString&, QObject* object)
{
    if (QAccessibleInterface* window = topLevelWindow(object))
        return window;
    if (object->isWidgetType() && object->objectName() == QLatin1String(notificationObjectName))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return textBox(object);
}

} // namespace

void installAccessibleInterfaces(AccessibleWindows windows)
{
    static const bool installed = [&windows] {
        fixedWindows() = std::move(windows);
        QAccessible::installFactory(fixedInterfaces);
        reportExtentsInDevicePixels(); // wraps what fixedInterfaces and Qt make
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace canterly
