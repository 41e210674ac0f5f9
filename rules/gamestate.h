#pragma once

#include <string>

namespace canterly {

// Every value of the game, each named after the control that shows it and held exactly as that
// control shows it. Rules read numbers from these texts at the moment of use.
struct GameState
{
    // Race window
    std::string Money = "100";         // the player's score
    std::string Racing = "Not Racing"; // "Racing" while a race runs
    std::string Odds;                  // odds line, chosen horse first
    std::string Label4;                // the horse bet on: "Horse 1" or "Horse 2"
    std::string Label5;                // the winner of the last race
    std::string Text1 = "Text1";       // speed of horse 1; reading 0 means not drawn yet
    std::string Text2 = "Text2";       // speed of horse 2
    float pHorse1 = 240;               // left edges of the horse pictures, in twips
    float pHorse2 = 240;
    // Whether "Play again" can be chosen, and so exactly whether playAgain acts while the race
    // window is shown: off from an accepted bet on, on again at the first tick after the
    // settlement.
    bool mnuFilePagain = true;

    // Betting window
    std::string bet = "10"; // the stake, as the player typed it
    std::string horse1odd;  // odds, "2" to "10" once drawn
    std::string horse2odd;
    std::string Choose = "0"; // "0": odds are to be drawn; "1": drawn for the coming race
    std::string OutOf = "Out of 100";
    bool win1 = false; // the player's pick
    bool win2 = false;

    // Which of the two main windows is shown
    bool CanterlyShown = false;
    bool BetFormShown = false;

    bool operator==(const GameState&) const = default;
};

} // namespace canterly
