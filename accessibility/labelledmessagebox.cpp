#include "accessibility/labelledmessagebox.h"

#include "accessibility/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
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

// Watches the box's own widgets, which see a key after the application's filters: Qt's AT-SPI
// bridge among them holds a key back until the screen reader has answered for it. A key's
// release is looked at once the box has acted on it, after the events of now.
class ToldAgainAfterKeys final : public QObject, private QAccessible::ActivationObserver
{
public:
    explicit ToldAgainAfterKeys(QMessageBox* box)
        : QObject(box), m_box(box), m_announcer(box), m_listened(QAccessible::isActive())
    {
        box->installEventFilter(this);
        for (QWidget* child : box->findChildren<QWidget*>())
            child->installEventFilter(this);
        QAccessible::installActivationObserver(this);
    }
    ~ToldAgainAfterKeys() override { QAccessible::removeActivationObserver(this); }
    ToldAgainAfterKeys(const ToldAgainAfterKeys&) = delete;
    ToldAgainAfterKeys& operator=(const ToldAgainAfterKeys&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride &&
            type != QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        if (static_cast<const QKeyEvent*>(event)->isAutoRepeat())
            return QObject::eventFilter(watched, event);
        if (type != QEvent::KeyRelease) {
            m_pressed = true;
        } else if (m_pressed) {
            m_pressed = false;
            QTimer::singleShot(0, this, [this] {
                if (m_box->isVisible() && m_listened)
                    m_announcer.announce(m_box->text());
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void accessibilityActiveChanged(bool active) override { m_listened = active; }

    QMessageBox* m_box;
    Announcer m_announcer;
    bool m_listened;        // whether an assistive technology is active, as Qt last told
    bool m_pressed = false; // a key was pressed in the box and is not up yet
};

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

void tellTextAgainAfterKeys(QMessageBox& box)
{
    new ToldAgainAfterKeys(&box);
}

} // namespace canterly
