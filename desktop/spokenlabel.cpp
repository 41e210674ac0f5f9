#include "spokenlabel.h"

#include "accessibletext.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QVariant>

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
};

QAccessibleInterface* spokenLabel(const QString&, QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (!label || label->objectName() != QLatin1String(spokenLabelName))
        return nullptr;
    return new SpokenLabel(label);
}

} // namespace

void presentSpokenLabels()
{
    static const bool installed = [] {
        QAccessible::installFactory(spokenLabel);
        return true;
    }();
    Q_UNUSED(installed);
}

void setSpokenText(QLabel& label, const QString& said, const QString& withoutName)
{
    label.setProperty(withoutNameProperty, withoutName);
    if (label.text() != said)
        label.setText(said);
}

} // namespace canterly
