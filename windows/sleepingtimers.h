#pragma once

#include "gamestate.h"

#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

namespace canterly {

// Lets the game's timers sleep while their ticks would change nothing.
//
// A tick that leaves the GameState as it found it has read the state and nothing else: it drew
// no random number and wrote nothing. The next tick of the same timer on the same state does
// the same. So such a tick stops its timer, and the timer sleeps for as long as the state stays
// the one that tick left. The binding reports the state after every event it handles; once that
// differs, each sleeping timer starts again with its usual interval, so its next tick comes one
// interval after the change, as soon as a timer that never stopped would have shown it.
class SleepingTimers
{
public:
    // Tells, for a timer whose tick provably changes nothing while it returns false, whether its
    // tick may act now. Such a timer sleeps on through changes of the state until it may.
    using MayAct = std::function<bool()>;

    // After a tick of the timer that found the state `before` and left it `after`. A timer that
    // is not running (stopped by its owner, or the tick was called directly) is left as it is.
    void ticked(QTimer* timer, const GameState& before, const GameState& after, MayAct mayAct = {});
    // After every event that may have changed the state, ticks included.
    void stateIs(const GameState& now);
    // Forgets the sleeping timers without starting them: the program is ending.
    void forget() { m_sleeping.clear(); }

private:
    struct Sleeper
    {
        QPointer<QTimer> timer;
        GameState sleptOn;
        MayAct mayAct;
    };
    std::vector<Sleeper> m_sleeping;
};

} // namespace canterly
