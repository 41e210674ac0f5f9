#pragma once

#include "gamestate.h"
#include "random.h"

#include <functional>
#include <string>

namespace canterly {

// Tells the player something and returns once the player has dismissed it.
using MessageHook = std::function<void(const std::string& text)>;

// Race geometry, in twips.
inline constexpr float startPosition = 240;
inline constexpr float finishThreshold = 5520;
inline constexpr double stepPerSpeedUnit = 30;

// The rules of the game, working on one GameState for the life of the program. Each operation
// is what one window event runs; the windows show the state afterwards.
class Game
{
public:
    Game(RandomSource& random, MessageHook showMessage);

    GameState& state() { return m_state; }
    const GameState& state() const { return m_state; }

    // Betting window's timer: draws the odds once the window is shown and they are due.
    void drawOdds();
    // The player clicked the box of horse 1 or 2, whose new state is already in the GameState.
    void placeBet(int horse);
    void startRace();
    void playAgain();
    void scoreBoxPenalty();
    // Race window's timer: refreshes the race window's lines, moves the horses, settles.
    void raceTick();

private:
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
