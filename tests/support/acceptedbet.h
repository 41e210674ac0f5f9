#pragma once

#include "rules/game.h"
#include "rules/gamestate.h"

#include <optional>
#include <string>

namespace canterly::testing {

// Watches a game from outside and checks that every settlement is one of the bet that was
// accepted: the same horse, stake and odds, with a verdict that matches the winner. Input that
// reaches the game after the bet was accepted must not change any of them.
class AcceptedBetWatch
{
public:
    // After every operation; a race that has just started records its bet.
    void afterOperation(const GameState& before, const GameState& after)
    {
        if (!raceRuns(before) && raceRuns(after))
            m_accepted = Bet{after.win1 ? 1 : (after.win2 ? 2 : 0), after.bet, after.horse1odd,
                             after.horse2odd};
    }

    // From the message hook, with the state as it is while the message shows. Returns what is
    // wrong, or nothing.
    std::optional<std::string> settlementProblem(const std::string& message,
                                                 const GameState& state) const
    {
        const bool won = message.ends_with("You won the bet!");
        if (!won && !message.ends_with("You lost the bet!"))
            return std::nullopt; // not a settlement
        if (!m_accepted)
            return "a settlement without an accepted bet";
        const Bet& bet = *m_accepted;
        if (state.bet != bet.stake)
            return "settled stake \"" + state.bet + "\", accepted \"" + bet.stake + "\"";
        if (state.horse1odd != bet.odds1 || state.horse2odd != bet.odds2)
            return "the odds changed after the bet was accepted";
        if (state.win1 && state.win2)
            return "both boxes ticked during the race";
        if (bet.horse == 0)
            return std::nullopt; // no box was ticked when the race started: nothing to compare
        const std::string horse = "Horse " + std::to_string(bet.horse);
        if ((bet.horse == 1 ? !state.win1 : !state.win2) || state.Label4 != horse)
            return "settled a bet on \"" + state.Label4 + "\", accepted on " + horse;
        if (won != message.starts_with(horse + " won!"))
            return "verdict \"" + message + "\" for a bet on " + horse;
        return std::nullopt;
    }

private:
    struct Bet
    {
        int horse;
        std::string stake, odds1, odds2;
    };
    std::optional<Bet> m_accepted;
};

} // namespace canterly::testing
