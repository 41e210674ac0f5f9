#include "acceptedbet.h"
#include "game.h"
#include "numbertext.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace canterly;
using canterly::testing::AcceptedBetWatch;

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
    const char* stakes[] = {"10",     "0",     "-5",          "-1e308", "1e308",
                            "abc",    "12abc", "nan",         "inf",    "",
                            "5.5",    "100",   "99999999999", "-0",     "1e999",
                            "0.01",   "  7",   "Infinity",    "-inf",   "3.14159265358979",
                            "-1e309", "5000"};
    std::mt19937 chooser(20261222);
    const auto anyStake = [&] { return stakes[chooser() % std::size(stakes)]; };
    const auto anyHorse = [&] { return 1 + static_cast<int>(chooser() % 2); };
    ClockSeededRandom random([n = std::uint64_t{0}]() mutable { return n += 7; });

    int messagesNow = 0;
    int settlementsNow = 0;
    Game* game = nullptr;
    AcceptedBetWatch watch;
    auto invariantsHold = [&](const char* after) {
        const GameState& s = game->state();
        const auto money = readStrict(s.Money);
        ASSERT_TRUE(money && std::isfinite(*money)) << after << ": Money " << s.Money;
        ASSERT_NE(phaseOf(s), Phase::None) << after;
        ASSERT_TRUE(onTheGrid(s.pHorse1) && onTheGrid(s.pHorse2)) << after;
        ASSERT_FALSE(s.win1 && s.win2) << after;
        ASSERT_FALSE(phaseOf(s) == Phase::Racing && s.mnuFilePagain)
            << after << ": Play again offered during a race";
    };
    Game rules{random, [&](const std::string& text) {
                   ++messagesNow;
                   if (text.find("the bet!") != std::string::npos)
                       ++settlementsNow;
                   const auto problem = watch.settlementProblem(text, game->state());
                   ASSERT_FALSE(problem) << *problem;
                   if (chooser() % 4 == 0) // the timer goes on while a box is open
                       game->raceTick();
               }};
    game = &rules;
    const GameState& state = rules.state();
    // Runs one operation and checks the invariants after it.
    const auto run = [&](const char* name, auto operation) {
        const GameState before = state;
        operation();
        watch.afterOperation(before, state);
        invariantsHold(name);
    };
    // Whatever the event queue may still hold for the betting window once it is hidden, and,
    // during a race, a "Play again" that comes too early.
    const auto lateInput = [&] {
        switch (chooser() % (phaseOf(state) == Phase::Racing ? 3 : 2)) {
        case 0:
            run("late placeBet", [&] { rules.placeBet(anyHorse(), chooser() % 2 == 0); });
            break;
        case 1:
            run("late setStake", [&] { rules.setStake(anyStake()); });
            break;
        default:
            run("early playAgain", [&] { rules.playAgain(); });
            break;
        }
    };
    rules.showBettingWindow();

    const int races = 3000;
    for (int race = 0; race < races; ++race) {
        run("setStake", [&] { rules.setStake(anyStake()); });
        for (int ms = 0; ms < 3; ++ms)
            run("drawOdds", [&] { rules.drawOdds(); });

        // Keep ticking boxes until a bet is accepted; a hopeless score is met by a stake that
        // reads as the lowest number there is.
        for (int attempt = 0; phaseOf(state) == Phase::Betting; ++attempt) {
            if (attempt > 3)
                run("setStake", [&] { rules.setStake(attempt > 5 ? "-1e309" : "0"); });
            run("placeBet", [&] { rules.placeBet(anyHorse(), true); });
        }
        while (chooser() % 3 == 0)
            lateInput();

        settlementsNow = 0;
        int ticks = 0;
        while (phaseOf(state) == Phase::Racing && ticks < 200) {
            if (chooser() % 10 == 0)
                lateInput();
            if (chooser() % 50 == 0)
                run("scoreBoxPenalty", [&] { rules.scoreBoxPenalty(); });
            run("raceTick", [&] { rules.raceTick(); });
            ++ticks;
        }
        ASSERT_EQ(phaseOf(state), Phase::Result) << "race " << race << " ran " << ticks << " ticks";
        ASSERT_EQ(settlementsNow, 1) << "race " << race;
        ASSERT_EQ(state.Choose, "0");
        ASSERT_LE(ticks, 89 + 1) << "no race outlasts speed 2";

        run("raceTick", [&] { rules.raceTick(); });
        ASSERT_TRUE(state.mnuFilePagain);
        while (chooser() % 3 == 0)
            lateInput();
        if (phaseOf(state) == Phase::Result)
            run("playAgain", [&] { rules.playAgain(); });
        ASSERT_EQ(phaseOf(state), Phase::Betting);
    }
    EXPECT_GE(messagesNow, races);
}

} // namespace
