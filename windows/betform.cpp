#include "windows/betform.h"

#include "layout/controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace canterly {

BetForm::BetForm(QWidget* parent) : FittedWindow(parent)
{
    namespace bet = layout::bet;
    m_fit.open(this, this, bet::window, bet::controls);
    const BuiltControls& built = m_fit.controls();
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

} // namespace canterly
