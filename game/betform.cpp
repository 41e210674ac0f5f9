#include "betform.h"

#include "controls.h"
#include "windowsize.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace canterly {

BetForm::BetForm(QWidget* parent)
    : QWidget(parent), m_fit{LayoutScale(LayoutScale::nativeTwipsPerPixel), {}}
{
    namespace bet = layout::bet;
    nameWindow(this, bet::window);
    m_fit = fitWindow(this, this, bet::window, 0, Fitting::Opening);
    m_built = buildControls(this, bet::controls, m_fit.scale);
    const BuiltControls& built = m_built;
    m_controls = {
        .win1 = built.get<bet::win1>(),
        .win2 = built.get<bet::win2>(),
        .bet = built.get<bet::bet>(),
        .horse1odd = built.get<bet::horse1odd>(),
        .horse2odd = built.get<bet::horse2odd>(),
        .Choose = built.get<bet::Choose>(),
        .OutOf = built.get<bet::OutOf>(),
    };

    setTabOrder(m_controls.win1, m_controls.win2);
    setTabOrder(m_controls.win2, m_controls.bet);
    m_controls.win1->setFocus();
    nameAfterCaption(m_controls.bet, built.get<bet::Label4>());

    m_exit = addQuitShortcut(this);

    // The shortest interval there is without spinning: a 0 ms timer would fire whenever idle.
    m_timer = startPreciseTimer(this, "Timer1", 1);
}

void BetForm::fitToScreen(Fitting fitting)
{
    const bool shown = m_fit.shown;
    m_fit = fitWindow(this, this, layout::bet::window, 0, fitting);
    m_fit.shown = shown;
    m_built.place(m_fit.scale);
}

void BetForm::showEvent(QShowEvent* event)
{
    // Fitted while no window had shown, with a guess of the desktop's frame.
    if (frameChanged(this, m_fit))
        fitToScreen(refitting(m_fit));
    m_fit.shown = true;
    QWidget::showEvent(event);
}

} // namespace canterly
