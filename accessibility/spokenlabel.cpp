#include "accessibility/spokenlabel.h"

#include "accessibility/accessibletext.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace canterly {
namespace {

const char* const withoutNameProperty = "canterlySpokenWithoutName";

class SpokenLabel final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit SpokenLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::Paragraph) {}

    QLabel* label() const { return static_cast<QLabel*>(widget()); }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Name)
            return label()->property(withoutNameProperty).toString();
        return QAccessibleWidget::text(type);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto relations = QAccessibleWidget::relations(match);
        if ((match & QAccessible::Labelled) && label()->buddy()) {
            if (QAccessibleInterface* control =
                    QAccessible::queryAccessibleInterface(label()->buddy()))
                relations.append({control, QAccessible::Labelled});
        }
        return relations;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // --- text: the whole of what is said, read only, with no caret or selection ---
    QString text(int startOffset, int endOffset) const override
    {
        return label()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(label()->text().size()); }
    // Workaround (Qt 6.4.2; not reported): Qt's own textAtOffset(), textBeforeOffset() and
    // textAfterOffset() loop for ever at some offsets (-1 among them), as for the text boxes.
    // Re-check when Qt changes.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        return segment(offset, boundary, SegmentPlace::At, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override
    {
        return segment(offset, boundary, SegmentPlace::Before, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override
    {
        return segment(offset, boundary, SegmentPlace::After, startOffset, endOffset);
    }
    void selection(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = std::max(offset, characterCount());
        return {};
    }

private:
    QString segment(int offset, QAccessible::TextBoundaryType boundary, SegmentPlace place,
                    int* startOffset, int* endOffset) const
    {
        const TextSegment found = textSegment(label()->text(), offset, boundary, place);
        *startOffset = found.start;
        *endOffset = found.end;
        return found.text;
    }
};

QAccessibleInterface* spokenLabelInterface(const QString&, QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (!label || label->objectName() != QLatin1String(spokenLabelName))
        return nullptr;
    return new SpokenLabel(label);
}

// The control that a spoken label is made for, also while it labels nothing.
const char* const labelledControlProperty = "canterlyLabelledControl";

QLabel* spokenLabel(const QWidget* control)
{
    if (!control->parentWidget())
        return nullptr;
    for (QLabel* label : control->parentWidget()->findChildren<QLabel*>(
             QLatin1String(spokenLabelName), Qt::FindDirectChildrenOnly)) {
        if (label->property(labelledControlProperty).value<QObject*>() == control)
            return label;
    }
    return nullptr;
}

// Tells whether the label's texts changed.
bool setSpokenText(QLabel& label, const QString& said, const QString& withoutName)
{
    const bool changed =
        label.text() != said || label.property(withoutNameProperty).toString() != withoutName;
    label.setProperty(withoutNameProperty, withoutName);
    if (label.text() != said)
        label.setText(said);
    if (!changed || !QAccessible::isActive())
        return changed;
    // The desktop's client library keeps the names it was told, until told of a new one.
    QAccessibleEvent nameChanged(&label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    return changed;
}

} // namespace

void presentSpokenLabels()
{
    static const bool installed = [] {
        QAccessible::installFactory(spokenLabelInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

QString controlName(QWidget* control)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(control);
    return interface ? interface->text(QAccessible::Name) : QString();
}

void setSpokenLabel(QWidget* control, const QString& text)
{
    QLabel* spoken = spokenLabel(control);
    if (!spoken) {
        if (text.isEmpty())
            return;
        spoken = new QLabel(control->parentWidget());
        spoken->setObjectName(QLatin1String(spokenLabelName));
        spoken->setProperty(labelledControlProperty, QVariant::fromValue<QObject*>(control));
        spoken->setTextFormat(Qt::PlainText);
        spoken->hide();
    }
    const QString name = controlName(control);
    const bool named = text.startsWith(name);
    const bool changed = setSpokenText(
        *spoken, named || text.isEmpty() ? text : QStringLiteral("%1 %2").arg(text, name), text);
    spoken->setBuddy(text.isEmpty() ? nullptr : control);
    if (changed && QAccessible::isActive()) {
        // Workaround (Orca 48.1; not reported): Orca 48.1 keeps the label it first read of each
        // object for as long as it runs (its cache of labels is never cleared). The control gets a
        // new interface, which the desktop sees as a new object, whose label Orca reads afresh.
        // Re-check when Orca changes.
        const bool focused = control->hasFocus();
        if (QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(control))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(interface));
        // A label changed under the focus (a window's first values, written just after it took
        // the keyboard) is told by the control taking the focus again: no screen reader says a
        // label's change, and Orca 48.1 would go on with the old one.
        if (focused) {
            QAccessibleEvent focus(control, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

} // namespace canterly
