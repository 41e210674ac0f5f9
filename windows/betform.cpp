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
    placeWindow(this, this, layout::betForm, twips);
    m_controls = buildControls(this, layout::betFormControls, twips);

    setTabOrder(horseBox(1), horseBox(2));
    setTabOrder(horseBox(2), stakeBox());
    horseBox(1)->setFocus();
    stakeBox()->setAccessibleName(label("Label4")->text());
    label("Label4")->setBuddy(stakeBox());

    // The shortest interval there is without spinning: a 0 ms timer would fire whenever idle.
    m_timer = startPreciseTimer(this, "Timer1", 1);
}

QLabel* BetForm::label(const char* name) const
{
    return qobject_cast<QLabel*>(m_controls.value(QString::fromUtf8(name)));
}

QCheckBox* BetForm::horseBox(int number) const
{
    return qobject_cast<QCheckBox*>(
        m_controls.value(number == 1 ? QStringLiteral("win1") : QStringLiteral("win2")));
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
