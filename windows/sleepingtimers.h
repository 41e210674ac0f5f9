#pragma once

#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

namespace canterly {

// Lets the game's timers sleep while their ticks would change nothing.
//
// A tick that leaves the GameState as it found it has read the state and nothing else: it drew
// no random number and wrote nothing. The next tick of the same timer on the same state does
// the same. So such a tick stops its timer, and the timer sleeps until an event changes the
// state; then it starts again with its usual interval, so that its next tick comes one interval
// after the change, as soon as a timer that never stopped would have shown it.
class SleepingTimers
{
public:
    // Tells, for a timer whose tick provably changes nothing while it returns false, whether its
    // tick may act now. Such a timer sleeps on through changes of the state until it may.
    using MayAct = std::function<bool()>;

    // After a tick of the running timer that changed nothing: the timer stops and sleeps.
    void sleep(QTimer* timer, MayAct mayAct = {});
    // After an event that changed the state, ticks included: the sleeping timers start again.
    void wake();
    // Forgets the sleeping timers without starting them: the program is ending.
    void forget() { m_sleeping.clear(); }

private:
    struct Sleeper
    {
        QPointer<QTimer> timer;
        MayAct mayAct;
    };
    std::vector<Sleeper> m_sleeping;
};

} // namespace canterly
