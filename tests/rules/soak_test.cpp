#include "game.h"
#include "numbertext.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace canterly;

namespace {

enum class Phase { Betting, Racing, Result, None };

Phase phaseOf(const GameState& s)
{
    if (s.BetFormShown && !s.CanterlyShown && s.Racing == "Not Racing")
        return Phase::Betting;
    if (s.CanterlyShown && !s.BetFormShown && s.Racing == "Racing")
        return Phase::Racing;
    if (s.CanterlyShown && !s.BetFormShown && s.Racing == "Not Racing")
        return Phase::Result;
    return Phase::None;
}

bool onTheGrid(float position)
{
    return position >= 240 && std::fmod(position - 240, 30.0f) == 0;
}

TEST(Soak, thousandsOfRandomRacesKeepEveryInvariant)
{
    const char* stakes[] = {"10",   "0",     "-5",          "-1e308", "1e308",
                            "abc",  "12abc", "nan",         "inf",    "",
                            "5.5",  "100",   "99999999999", "-0",     "1e999",
                            "0.01", "  7",   "Infinity",    "-inf",   "3.14159265358979"};
    std::mt19937 chooser(20261222);
    ClockSeededRandom random([n = std::uint64_t{0}]() mutable { return n += 7; });

    int messagesNow = 0;
    int settlementsNow = 0;
    Game* game = nullptr;
    auto invariantsHold = [&](const char* after) {
        const GameState& s = game->state();
        const auto money = readStrict(s.Money);
        ASSERT_TRUE(money && std::isfinite(*money)) << after << ": Money " << s.Money;
        ASSERT_NE(phaseOf(s), Phase::None) << after;
        ASSERT_TRUE(onTheGrid(s.pHorse1) && onTheGrid(s.pHorse2)) << after;
        ASSERT_FALSE(s.win1 && s.win2) << after;
    };
    Game rules{random, [&](const std::string& text) {
                   ++messagesNow;
                   if (text.find("the bet!") != std::string::npos)
                       ++settlementsNow;
                   if (chooser() % 4 == 0) // the timer goes on while a box is open
                       game->raceTick();
               }};
    game = &rules;
    GameState& state = rules.state();
    state.BetFormShown = true;

    const int races = 3000;
    for (int race = 0; race < races; ++race) {
        state.bet = stakes[chooser() % std::size(stakes)];
        for (int ms = 0; ms < 3; ++ms)
            rules.drawOdds();
        invariantsHold("drawOdds");

        // Keep ticking boxes until a bet is accepted; a hopeless score is reset by a good stake.
        for (int attempt = 0; phaseOf(state) == Phase::Betting; ++attempt) {
            const int horse = 1 + static_cast<int>(chooser() % 2);
            if (attempt > 3)
                state.bet = "0";
            if (attempt > 5)
                state.Money = "0";
            (horse == 1 ? state.win1 : state.win2) = true;
            rules.placeBet(horse);
            invariantsHold("placeBet");
        }

        settlementsNow = 0;
        int ticks = 0;
        while (phaseOf(state) == Phase::Racing && ticks < 200) {
            rules.raceTick();
            ++ticks;
            invariantsHold("raceTick");
            if (chooser() % 50 == 0) {
                rules.scoreBoxPenalty();
                invariantsHold("scoreBoxPenalty");
            }
        }
        ASSERT_EQ(phaseOf(state), Phase::Result) << "race " << race << " ran " << ticks << " ticks";
        ASSERT_EQ(settlementsNow, 1) << "race " << race;
        ASSERT_EQ(state.Choose, "0");
        ASSERT_LE(ticks, 89 + 1) << "no race outlasts speed 2";

        rules.raceTick();
        ASSERT_TRUE(state.mnuFilePagain);
        rules.playAgain();
        invariantsHold("playAgain");
        ASSERT_EQ(phaseOf(state), Phase::Betting);
    }
    EXPECT_GE(messagesNow, races);
}

} // namespace
