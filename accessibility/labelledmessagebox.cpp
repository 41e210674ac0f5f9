#include "accessibility/labelledmessagebox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>

namespace canterly {
namespace {

const char* const labelledBoxProperty = "canterlyLabelledByText";

QLabel* textLabel(const QMessageBox* box)
{
    return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

// An alert as Qt presents a message box, with its text label as its label once the box is
// marked for it. Qt asks for a box's interface as early as it likes and keeps it (Qt 6.8 at
// setWindowTitle(), before the box has its text), so every box gets this one, and the label is
// looked for each time a screen reader asks.
class LabelledMessageBox final : public QAccessibleWidget
{
public:
    explicit LabelledMessageBox(QMessageBox* box)
        : QAccessibleWidget(box, QAccessible::AlertMessage)
    {
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto relations = QAccessibleWidget::relations(match);
        auto* box = static_cast<QMessageBox*>(widget());
        if (!(match & QAccessible::Label) || !box->property(labelledBoxProperty).toBool())
            return relations;
        if (QLabel* label = textLabel(box); label && !label->text().isEmpty()) {
            QAccessibleInterface* labelInterface = QAccessible::queryAccessibleInterface(label);
            // Qt 6.11 finds the text, which labels the box, itself.
            const bool found = std::any_of(relations.cbegin(), relations.cend(),
                                           [labelInterface](const auto& relation) {
                                               return relation.first == labelInterface;
                                           });
            if (labelInterface && !found)
                relations.append({labelInterface, QAccessible::Label});
        }
        return relations;
    }

    QString text(QAccessible::Text type) const override
    {
        // Qt's own presents the box's text as its value.
        if (type == QAccessible::Value)
            return static_cast<QMessageBox*>(widget())->text();
        return QAccessibleWidget::text(type);
    }
};

QAccessibleInterface* labelledMessageBox(const QString&, QObject* object)
{
    auto* box = qobject_cast<QMessageBox*>(object);
    return box ? new LabelledMessageBox(box) : nullptr;
}

} // namespace

void presentMessageBoxesByTheirText()
{
    static const bool installed = [] {
        QAccessible::installFactory(labelledMessageBox);
        return true;
    }();
    Q_UNUSED(installed);
}

void labelMessageBoxByItsText(QMessageBox& box)
{
    box.setProperty(labelledBoxProperty, true);
    // The label's side of the relation: a label that labels something is not said again as
    // one of the box's other texts.
    if (QLabel* label = textLabel(&box))
        label->setBuddy(&box);
}

} // namespace canterly
