#pragma once

#include "rules/gamestate.h"
#include "rules/random.h"
#include "rules/track.h"

#include <functional>
#include <optional>
#include <string>

namespace canterly {

// Tells the player something and returns once the player has dismissed it.
using MessageHook = std::function<void(const std::string& text)>;

// What a click on the score in the race window costs, in points. The message that tells the
// player says it in words ("ten points").
inline constexpr int scoreBoxPenaltyPoints = 10;

// What a state says about its race, read as the rules read it, for those that tell the player
// about the race (the screen reader's narration) and for the tests.
// Whether a race runs: from the accepted bet to its settlement.
bool raceRuns(const GameState& state);
// The horse bet on, 1 or 2, by the box ticked (while a race runs, exactly one is).
int horseBetOn(const GameState& state);
// The horse ahead, 1 or 2; 0 while they are level.
int leader(const GameState& state);
// How many quarters of the track, 0 to 4, the leader has run.
int quartersRun(const GameState& state);
// Whether a horse has reached the finish, where the next race tick settles the race.
bool finishReached(const GameState& state);
// How many more moves the leader needs to reach the finish at its speed: 0 once there; none
// while its speed is not drawn, or is no positive number.
std::optional<int> ticksLeft(const GameState& state);

// The rules of the game, working on one GameState for the life of the program. Each operation
// is what one window event runs, with what the player did as its arguments; the windows show the
// state afterwards. The state changes through these operations only.
//
// Two contracts bind the rules to the windows that run them:
// - Every value an operation reads lives in GameState. A timer whose tick left the state as it
//   found it sleeps until the state changes (windows/sleepingtimers.h), so a tick that read
//   anything else would sleep through that value's change. m_settling is the one exception: it
//   changes only inside a tick that changes the state as well.
// - The message hook returns only when the player has dismissed the message, and meanwhile the
//   toolkit's modal loop goes on running the timers' ticks: raceTick and drawOdds re-enter the
//   rules from inside the hook. An operation leaves the state as it must be seen before it calls
//   the hook, and reads it again afterwards.
class Game
{
public:
    // A game from the initial values, or from given ones (a test's starting point).
    Game(RandomSource& random, MessageHook showMessage, GameState initial = {});

    const GameState& state() const { return m_state; }

    // Start-up: the race window's creation shows the betting window.
    void showBettingWindow();
    // Betting window's timer: draws the odds once the window is shown and they are due.
    void drawOdds();
    // Whether drawOdds would draw now; while it would not, it changes nothing.
    bool oddsDue() const;
    // The player clicked the box of horse 1 or 2, which the click left ticked or not. The bet is
    // only taken in the betting phase (betting window shown, no race running); a click that
    // reaches the box in any other phase changes nothing, so an accepted bet keeps its horse.
    void placeBet(int horse, bool ticked);
    // The player edited the stake. Taken in the betting phase only, like placeBet, so the stake
    // of an accepted bet cannot change before its settlement.
    void setStake(std::string text);
    // "Play again", taken only while the race window is shown and the item is available
    // (playAgainAvailable), so that the item's greying and what it does always agree.
    void playAgain();
    // The player clicked the score box, taken only while the race window is shown.
    void scoreBoxPenalty();
    // Race window's timer: refreshes the race window's lines, moves the horses, settles.
    void raceTick();

private:
    bool inBettingPhase() const;
    void startRace();
    void drawOddsNow();
    void drawSpeeds();
    void settle();
    void setMoney(double value);

    GameState m_state;
    RandomSource& m_random;
    MessageHook m_showMessage;
    // Not shown anywhere: set while the settlement's message is open, so that ticks delivered
    // meanwhile by the toolkit's modal loop cannot settle the same race a second time.
    bool m_settling = false;
};

} // namespace canterly
