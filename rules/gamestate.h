#pragma once

#include "rules/track.h"

#include <string>

namespace canterly {

// Every value of the game. Each value that a control shows is named after that control and held
// exactly as the control shows it; the rules read numbers from these texts at the moment of use
// (numbertext.h). What the texts say about the race is read by the functions beside Game
// (game.h: raceRuns, horseBetOn, leader, quartersRun, ticksLeft).
struct GameState
{
    // Race window
    std::string Money = "100";         // the player's score
    std::string Racing = "Not Racing"; // the status: "Racing" while a race runs
    std::string Odds;                  // the odds line, the chosen horse's first: "8:3"
    std::string Label4;                // the horse bet on: "Horse 1" or "Horse 2"
    std::string Label5;                // the winner of the last race: "Horse 1" or "Horse 2"
    std::string Text1 = "Text1";       // speed of horse 1; reading 0 means not drawn yet
    std::string Text2 = "Text2";       // speed of horse 2
    float pHorse1 = startPosition;     // left edge of horse 1's picture, in twips
    float pHorse2 = startPosition;     // left edge of horse 2's picture, in twips
    // Whether "Play again" can be chosen, and so exactly whether playAgain acts while the race
    // window is shown: off from an accepted bet on, on again at the first tick after the
    // settlement.
    bool playAgainAvailable = true;

    // Betting window
    std::string bet = "10";           // the stake, as the player typed it
    std::string horse1odd;            // odds of horse 1, "2" to "10" once drawn
    std::string horse2odd;            // odds of horse 2
    std::string Choose = "0";         // "0": odds are to be drawn; "1": drawn for the coming race
    std::string OutOf = "Out of 100"; // the score line beside the stake
    bool win1 = false;                // the player's pick: the box of horse 1 is ticked
    bool win2 = false;                // the box of horse 2 is ticked

    // Which of the two main windows is shown
    bool raceWindowShown = false;
    bool bettingWindowShown = false;

    bool operator==(const GameState&) const = default;
};

} // namespace canterly
