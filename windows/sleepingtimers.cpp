#include "windows/sleepingtimers.h"

#include <algorithm>

namespace canterly {

void SleepingTimers::sleep(QTimer* timer, MayAct mayAct)
{
    std::erase_if(m_sleeping, [timer](const Sleeper& sleeper) { return sleeper.timer == timer; });
    timer->stop();
    m_sleeping.push_back({timer, std::move(mayAct)});
}

void SleepingTimers::wake()
{
    std::vector<QTimer*> waking;
    std::erase_if(m_sleeping, [&](const Sleeper& sleeper) {
        if (!sleeper.timer)
            return true;
        // Started by someone else meanwhile (showing the race window starts its timer).
        if (sleeper.timer->isActive())
            return true;
        if (sleeper.mayAct && !sleeper.mayAct())
            return false;
        waking.push_back(sleeper.timer);
        return true;
    });
    for (QTimer* timer : waking)
        timer->start(); // with the interval it was given
}

} // namespace canterly
