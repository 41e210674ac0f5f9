#include "sleepingtimers.h"

#include <algorithm>

namespace canterly {

void SleepingTimers::ticked(QTimer* timer, const GameState& before, const GameState& after,
                            MayAct mayAct)
{
    // A tick that changed something leaves its timer running, or, if a tick nested in it (in a
    // message it opened) put the timer to sleep, leaves the waking to stateIs().
    if (before != after || !timer->isActive())
        return;
    std::erase_if(m_sleeping, [timer](const Sleeper& sleeper) { return sleeper.timer == timer; });
    timer->stop();
    m_sleeping.push_back({timer, after, std::move(mayAct)});
}

void SleepingTimers::stateIs(const GameState& now)
{
    std::vector<QTimer*> waking;
    std::erase_if(m_sleeping, [&](const Sleeper& sleeper) {
        if (!sleeper.timer)
            return true;
        // Started by someone else meanwhile (showing the race window starts its timer).
        if (sleeper.timer->isActive())
            return true;
        if (sleeper.sleptOn == now || (sleeper.mayAct && !sleeper.mayAct()))
            return false;
        waking.push_back(sleeper.timer);
        return true;
    });
    for (QTimer* timer : waking)
        timer->start(); // with the interval it was given
}

} // namespace canterly
