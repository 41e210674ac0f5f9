#include "betform.h"

#include "layout.h"
#include "toolkit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace canterly {

BetForm::BetForm(const Twips& twips, QWidget* parent) : QWidget(parent)
{
    const auto& window = layout::betForm;
    setObjectName(QString::fromUtf8(window.name));
    setWindowTitle(QString::fromUtf8(window.caption));
    resize(twips.size(window.width, window.height));
    m_controls = buildControls(this, layout::betFormControls, twips);

    setTabOrder(horseBox(1), horseBox(2));
    setTabOrder(horseBox(2), stakeBox());
    for (auto* widget : m_controls)
        if (!qobject_cast<QCheckBox*>(widget) && !qobject_cast<QLineEdit*>(widget))
            widget->setFocusPolicy(Qt::NoFocus);
    horseBox(1)->setFocus();
    stakeBox()->setAccessibleName(label("Label4")->text());
    label("Label4")->setBuddy(stakeBox());

    move(twips.pixels(window.left), twips.pixels(window.top));
    // The shortest interval there is without spinning: a 0 ms timer would fire whenever idle.
    m_timer = startPreciseTimer(this, "Timer1", 1);
}

QLabel* BetForm::label(const char* name) const
{
    return qobject_cast<QLabel*>(m_controls.value(QString::fromUtf8(name)));
}

QCheckBox* BetForm::horseBox(int number) const
{
    return qobject_cast<QCheckBox*>(m_controls.value(number == 1 ? QStringLiteral("win1")
                                                                  : QStringLiteral("win2")));
}

QLineEdit* BetForm::stakeBox() const
{
    return qobject_cast<QLineEdit*>(m_controls.value(QStringLiteral("bet")));
}

void BetForm::closeEvent(QCloseEvent* event)
{
    event->ignore(); // GameWindows ends the program
    Q_EMIT closeRequested();
}

} // namespace canterly
