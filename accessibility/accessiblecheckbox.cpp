#include "accessibility/accessiblecheckbox.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QMetaObject>

namespace canterly {
namespace {

// A check box as Qt's own interface for buttons presents it, except for when its actions run.
class CheckBox final : public QAccessibleWidget
{
public:
    explicit CheckBox(QCheckBox* box) : QAccessibleWidget(box, QAccessible::CheckBox) {}

    QCheckBox* box() const { return static_cast<QCheckBox*>(widget()); }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Name && box()->accessibleName().isEmpty())
            return QString(box()->text()).remove(QLatin1Char('&'));
        return QAccessibleWidget::text(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = box()->checkState() == Qt::Checked;
        state.checkStateMixed = box()->checkState() == Qt::PartiallyChecked;
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (box()->isEnabled())
            names << toggleAction();
        return names << QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        if (actionName != toggleAction() && actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        // Posted behind what the event loop already holds, as a click's events would be; a box
        // deleted meanwhile takes its click with it.
        if (box()->isEnabled())
            QMetaObject::invokeMethod(box(), &QAbstractButton::click, Qt::QueuedConnection);
    }
};

} // namespace

QAccessibleInterface* accessibleCheckBox(QObject* object)
{
    if (auto* box = qobject_cast<QCheckBox*>(object))
        return new CheckBox(box);
    return nullptr;
}

} // namespace canterly
