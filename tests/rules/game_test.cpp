#include "rules/game.h"
#include "rules/numbertext.h"
#include "tests/support/scriptedrandom.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

using namespace canterly;
using canterly::testing::MessageRecorder;
using canterly::testing::ScriptedRandom;

namespace {

const std::string notEnoughMoney = "You do not have enough money to bet that!";
const std::string cheating = "So your tryin to cheat, ay!  Well your losin ten points for that";

class GameRules : public ::testing::Test
{
protected:
    ScriptedRandom random;
    MessageRecorder recorder;

    Game& game() { return *m_game; }
    const GameState& state() const { return m_game->state(); }

    // A game that starts from other values than the initial ones.
    void startFrom(GameState initial)
    {
        m_game = std::make_unique<Game>(random, recorder.hook(), std::move(initial));
    }
    void startWithScore(const std::string& money)
    {
        GameState initial;
        initial.Money = money;
        startFrom(initial);
    }

    // Start-up has shown the betting window; its timer draws these odds.
    void openBettingWithOdds(int odds1, int odds2)
    {
        game().showBettingWindow();
        random.addOdds(odds1, odds2);
        game().drawOdds();
    }

    // The player ticks a horse's box.
    void tick(int horse) { game().placeBet(horse, true); }

    // Runs the race window's timer until the race is settled; returns the number of ticks.
    int ticksUntilSettled()
    {
        int ticks = 0;
        while (state().Racing == "Racing" && ticks < 1000) {
            game().raceTick();
            ++ticks;
        }
        return ticks;
    }

private:
    std::unique_ptr<Game> m_game = std::make_unique<Game>(random, recorder.hook());
};

TEST_F(GameRules, theWorkedExampleRunsFromBetToScore)
{
    openBettingWithOdds(8, 3);
    EXPECT_EQ(state().horse1odd, "8");
    EXPECT_EQ(state().horse2odd, "3");
    EXPECT_EQ(state().Choose, "1");
    EXPECT_EQ(state().OutOf, "Out of 100");

    tick(1);
    EXPECT_TRUE(state().raceWindowShown);
    EXPECT_FALSE(state().bettingWindowShown);
    EXPECT_EQ(state().Racing, "Racing");

    random.addSpeeds(5, 8, 2, 3);
    for (int moving = 1; moving <= 36; ++moving) {
        game().raceTick();
        ASSERT_EQ(state().pHorse1, 240.0f + 150.0f * static_cast<float>(moving));
        ASSERT_EQ(state().pHorse2, 240.0f + 60.0f * static_cast<float>(moving));
        ASSERT_EQ(state().Racing, "Racing");
    }
    EXPECT_EQ(state().Text1, "5");
    EXPECT_EQ(state().Text2, "2");
    EXPECT_EQ(state().Odds, "8:3");
    EXPECT_EQ(state().Label4, "Horse 1");
    EXPECT_FALSE(state().playAgainAvailable);
    EXPECT_EQ(state().pHorse1, 5640.0f); // 120 twips past the threshold
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(state().Money, "100");

    game().raceTick(); // the 37th tick settles
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"Horse 1 won!  You won the bet!"});
    EXPECT_EQ(state().Money, "103.75");
    EXPECT_EQ(state().Label5, "Horse 1");
    EXPECT_EQ(state().Racing, "Not Racing");
    EXPECT_EQ(state().Choose, "0");
    EXPECT_FALSE(state().playAgainAvailable) << "the tick after the settlement offers Play again";

    game().raceTick();
    EXPECT_TRUE(state().playAgainAvailable);
    EXPECT_EQ(state().pHorse1, 5640.0f) << "horses stay where they stopped";
    EXPECT_EQ(recorder.messages.size(), 1u);
}

// A race from the odds draw to its settlement: the horse picked and the speeds drawn, the score
// and stake before, and the message and the score after.
struct RaceCase
{
    const char* name;
    int odds1, odds2, pick, speed1, speed2;
    const char* money;
    const char* stake;
    const char* message;
    const char* moneyAfter;
};

void PrintTo(const RaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class RaceOutcomes : public GameRules, public ::testing::WithParamInterface<RaceCase>
{
};

TEST_P(RaceOutcomes, settlementShowsTheVerdictAndThenChangesTheScore)
{
    const RaceCase& c = GetParam();
    startWithScore(c.money);
    openBettingWithOdds(c.odds1, c.odds2);
    game().setStake(c.stake);
    tick(c.pick);
    ASSERT_EQ(state().Racing, "Racing");
    random.addSpeeds(c.speed1, c.odds1, c.speed2, c.odds2);

    recorder.messages.clear();
    ticksUntilSettled();

    EXPECT_EQ(recorder.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(state().Money, c.moneyAfter);
    EXPECT_EQ(state().Racing, "Not Racing");
    EXPECT_EQ(state().Choose, "0");
    EXPECT_TRUE(readStrict(state().Money));
}

INSTANTIATE_TEST_SUITE_P(
    Races, RaceOutcomes,
    ::testing::Values(RaceCase{.name = "wonOnHorse1",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 1,
                               .speed1 = 5,
                               .speed2 = 2,
                               .money = "100",
                               .stake = "10",
                               .message = "Horse 1 won!  You won the bet!",
                               .moneyAfter = "103.75"},
                      RaceCase{.name = "wonOnHorse2IsRounded",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 2,
                               .speed1 = 1,
                               .speed2 = 3,
                               .money = "100",
                               .stake = "10",
                               .message = "Horse 2 won!  You won the bet!",
                               .moneyAfter = "126.67"},
                      RaceCase{.name = "lost",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 1,
                               .speed1 = 1,
                               .speed2 = 3,
                               .money = "100",
                               .stake = "10",
                               .message = "Horse 2 won!  You lost the bet!",
                               .moneyAfter = "90"},
                      RaceCase{.name = "lostNegativeStakeRaises",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 1,
                               .speed1 = 1,
                               .speed2 = 3,
                               .money = "100",
                               .stake = "-10",
                               .message = "Horse 2 won!  You lost the bet!",
                               .moneyAfter = "110"},
                      RaceCase{.name = "wonNegativeStakeLowers",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 1,
                               .speed1 = 5,
                               .speed2 = 2,
                               .money = "100",
                               .stake = "-10",
                               .message = "Horse 1 won!  You won the bet!",
                               .moneyAfter = "96.25"},
                      RaceCase{.name = "wonOnOdds2Against10AddsFiveTimes",
                               .odds1 = 2,
                               .odds2 = 10,
                               .pick = 1,
                               .speed1 = 2,
                               .speed2 = 1,
                               .money = "100",
                               .stake = "10",
                               .message = "Horse 1 won!  You won the bet!",
                               .moneyAfter = "150"},
                      RaceCase{.name = "wonOnOdds10Against2AddsAFifth",
                               .odds1 = 10,
                               .odds2 = 2,
                               .pick = 1,
                               .speed1 = 9,
                               .speed2 = 2,
                               .money = "100",
                               .stake = "10",
                               .message = "Horse 1 won!  You won the bet!",
                               .moneyAfter = "102"},
                      RaceCase{.name = "stakeEqualToScoreLost",
                               .odds1 = 5,
                               .odds2 = 5,
                               .pick = 2,
                               .speed1 = 4,
                               .speed2 = 1,
                               .money = "5",
                               .stake = "5",
                               .message = "Horse 1 won!  You lost the bet!",
                               .moneyAfter = "0"},
                      RaceCase{.name = "junkAfterNumberStakeWins12",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 1,
                               .speed1 = 5,
                               .speed2 = 2,
                               .money = "100",
                               .stake = "12abc",
                               .message = "Horse 1 won!  You won the bet!",
                               .moneyAfter = "104.5"},
                      RaceCase{.name = "junkAfterNumberStakeLoses12",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 1,
                               .speed1 = 1,
                               .speed2 = 3,
                               .money = "100",
                               .stake = "12abc",
                               .message = "Horse 2 won!  You lost the bet!",
                               .moneyAfter = "88"},
                      RaceCase{.name = "letterStakeIsZero",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 1,
                               .speed1 = 1,
                               .speed2 = 3,
                               .money = "100",
                               .stake = "abc",
                               .message = "Horse 2 won!  You lost the bet!",
                               .moneyAfter = "100"},
                      RaceCase{.name = "emptyStakeIsZero",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 2,
                               .speed1 = 1,
                               .speed2 = 3,
                               .money = "100",
                               .stake = "",
                               .message = "Horse 2 won!  You won the bet!",
                               .moneyAfter = "100"},
                      RaceCase{.name = "nanStakeIsZero",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 2,
                               .speed1 = 1,
                               .speed2 = 3,
                               .money = "100",
                               .stake = "nan",
                               .message = "Horse 2 won!  You won the bet!",
                               .moneyAfter = "100"},
                      RaceCase{.name = "scoreBeyond32BitCentsStillRounds",
                               .odds1 = 3,
                               .odds2 = 2,
                               .pick = 1,
                               .speed1 = 3,
                               .speed2 = 1,
                               .money = "21474836",
                               .stake = "0.7125",
                               .message = "Horse 1 won!  You won the bet!",
                               .moneyAfter = "21474836.48"},
                      RaceCase{.name = "infiniteWinLeavesScore",
                               .odds1 = 2,
                               .odds2 = 10,
                               .pick = 1,
                               .speed1 = 2,
                               .speed2 = 1,
                               .money = "1.5e308",
                               .stake = "1e308",
                               .message = "Horse 1 won!  You won the bet!",
                               .moneyAfter = "1.5e+308"},
                      RaceCase{.name = "infiniteLossLeavesScore",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 1,
                               .speed1 = 1,
                               .speed2 = 3,
                               .money = "1.7e308",
                               .stake = "-1.7e308",
                               .message = "Horse 2 won!  You lost the bet!",
                               .moneyAfter = "1.7e+308"},
                      RaceCase{.name = "hugeNegativeStakeLostLeavesScore",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 1,
                               .speed1 = 1,
                               .speed2 = 3,
                               .money = "100",
                               .stake = "-1e309",
                               .message = "Horse 2 won!  You lost the bet!",
                               .moneyAfter = "100"},
                      RaceCase{.name = "hugeNegativeStakeWonAtLongOddsLeavesScore",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 2,
                               .speed1 = 1,
                               .speed2 = 3,
                               .money = "100",
                               .stake = "-1e309",
                               .message = "Horse 2 won!  You won the bet!",
                               .moneyAfter = "100"},
                      RaceCase{.name = "hugeNegativeStakeWonAtShortOddsIsFinite",
                               .odds1 = 8,
                               .odds2 = 3,
                               .pick = 1,
                               .speed1 = 5,
                               .speed2 = 2,
                               .money = "100",
                               .stake = "-1e309",
                               .message = "Horse 1 won!  You won the bet!",
                               .moneyAfter = "-6.74134925573368e+307"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct TickCountCase
{
    int faster, slower;
};

void PrintTo(const TickCountCase& c, std::ostream* out)
{
    *out << "speeds " << c.faster << " and " << c.slower;
}

class MovingTicks : public GameRules, public ::testing::WithParamInterface<TickCountCase>
{
};

TEST_P(MovingTicks, aRaceMovesUntilTheFasterHorseReachesTheThresholdAndSettlesNext)
{
    const auto [faster, slower] = GetParam();
    openBettingWithOdds(10, 10);
    tick(1);
    random.addSpeeds(faster, 10, slower, 10);
    const int expectedMoving = (176 + faster - 1) / faster;

    EXPECT_EQ(ticksUntilSettled(), expectedMoving + 1);
    EXPECT_GE(state().pHorse1, 5520.0f);
    EXPECT_LT(state().pHorse1 - static_cast<float>(30 * faster), 5520.0f);
    EXPECT_EQ(state().Label5, "Horse 1");
    EXPECT_EQ(std::fmod(state().pHorse2 - 240, 30.0f), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    EveryLargerSpeed, MovingTicks,
    ::testing::Values(TickCountCase{2, 1}, TickCountCase{3, 1}, TickCountCase{4, 3},
                      TickCountCase{5, 2}, TickCountCase{6, 1}, TickCountCase{7, 6},
                      TickCountCase{8, 1}, TickCountCase{9, 8}, TickCountCase{10, 1}),
    [](const auto& testCase) { return "faster" + std::to_string(testCase.param.faster); });

TEST_F(GameRules, theRaceLengthsMatchTheirTicks)
{
    // 18 moving ticks for speed 10, 88 for speed 2, each followed by the settling tick.
    EXPECT_EQ((176 + 9) / 10, 18);
    openBettingWithOdds(2, 10);
    tick(2);
    random.addSpeeds(1, 2, 10, 10);
    EXPECT_EQ(ticksUntilSettled(), 19);
}

struct BetCase
{
    const char* money;
    const char* stake;
    bool accepted;
};

void PrintTo(const BetCase& c, std::ostream* out)
{
    const std::string stake = c.stake;
    *out << "stake \"" << stake.substr(0, 24) << (stake.size() > 24 ? "...\"" : "\"")
         << " against score " << c.money;
}

class BetAcceptance : public GameRules, public ::testing::WithParamInterface<BetCase>
{
};

TEST_P(BetAcceptance, onlyAStakeAboveTheScoreIsRefused)
{
    const BetCase& c = GetParam();
    startWithScore(c.money);
    openBettingWithOdds(4, 6);
    game().setStake(c.stake);

    for (int horse : {1, 2}) {
        GameState before = state();
        recorder.messages.clear();
        tick(horse);
        if (c.accepted) {
            EXPECT_TRUE(recorder.messages.empty());
            EXPECT_TRUE(horse == 1 ? state().win1 : state().win2) << "the ticked box stays ticked";
            EXPECT_TRUE(state().raceWindowShown);
            EXPECT_FALSE(state().bettingWindowShown);
            EXPECT_EQ(state().Racing, "Racing");
            return;
        }
        EXPECT_EQ(recorder.messages, std::vector<std::string>{notEnoughMoney});
        EXPECT_EQ(state(), before) << "a refused bet changes nothing but the box";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stakes, BetAcceptance,
    ::testing::Values(BetCase{"5", "10", false}, BetCase{"5", "5", true},
                      BetCase{"5", "5.01", false}, BetCase{"-5", "0", false},
                      BetCase{"-5", "-10", true}, BetCase{"-5", "-5", true},
                      BetCase{"100", "abc", true}, BetCase{"0", "abc", true},
                      BetCase{"-5", "abc", false}, BetCase{"100", "", true},
                      BetCase{"100", "12abc", true}, BetCase{"10", "12abc", false},
                      BetCase{"100", "inf", true}, BetCase{"100", "-1e308", true},
                      BetCase{"100", "1e308", false}, BetCase{"100", "1e309", false},
                      BetCase{"100", "1e999", false}, BetCase{"1e308", "1e309", false},
                      BetCase{"100", "-1e309", true}, BetCase{"-1e308", "-1e309", true},
                      BetCase{"100",
                              "99999999999999999999999999999999999999999999999999999999"
                              "99999999999999999999999999999999999999999999999999999999"
                              "99999999999999999999999999999999999999999999999999999999"
                              "99999999999999999999999999999999999999999999999999999999"
                              "99999999999999999999999999999999999999999999999999999999"
                              "99999999999999999999999999999999999999999999999999999999",
                              false}));

TEST_F(GameRules, aRefusedBetLeavesTheOtherBoxAlone)
{
    GameState initial;
    initial.win1 = true; // as if ticked by a click that the rules did not see
    initial.bet = "1000";
    startFrom(initial);
    openBettingWithOdds(4, 6);
    game().placeBet(2, true);
    EXPECT_TRUE(state().win1);
    EXPECT_FALSE(state().win2);
    EXPECT_EQ(recorder.messages, std::vector<std::string>{notEnoughMoney});
}

// Input that was on its way when the bet was accepted: the betting window is hidden by then,
// and whatever the event queue still held for it must not change the bet.
struct LateInputCase
{
    const char* name;
    void (*late)(Game&);
};

void PrintTo(const LateInputCase& c, std::ostream* out)
{
    *out << c.name;
}

class LateInput : public GameRules, public ::testing::WithParamInterface<LateInputCase>
{
};

TEST_P(LateInput, afterAnAcceptedBetChangesNothingAndTheBetIsSettledAsPlaced)
{
    openBettingWithOdds(8, 3);
    tick(1);
    ASSERT_EQ(state().Racing, "Racing");
    const GameState accepted = state();

    GetParam().late(game());
    EXPECT_EQ(state(), accepted);

    random.addSpeeds(5, 8, 2, 3);
    ticksUntilSettled();
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"Horse 1 won!  You won the bet!"});
    EXPECT_EQ(state().Money, "103.75");
    EXPECT_EQ(state().Label4, "Horse 1");
    EXPECT_EQ(state().Odds, "8:3");

    // In the result phase too, until Play again opens the betting window.
    const GameState settled = state();
    GetParam().late(game());
    EXPECT_EQ(state(), settled);
}

INSTANTIATE_TEST_SUITE_P(
    Races, LateInput,
    ::testing::Values(LateInputCase{"theSameBoxClickedAgain",
                                    [](Game& g) { g.placeBet(1, false); }},
                      LateInputCase{"theOtherBoxClicked", [](Game& g) { g.placeBet(2, true); }},
                      LateInputCase{"bothBoxesClickedBackAndForth",
                                    [](Game& g) {
                                        g.placeBet(2, true);
                                        g.placeBet(1, false);
                                        g.placeBet(2, false);
                                        g.placeBet(1, true);
                                    }},
                      LateInputCase{"aLargerStakeTyped", [](Game& g) { g.setStake("5000"); }},
                      LateInputCase{"theStakeCleared", [](Game& g) { g.setStake(""); }},
                      LateInputCase{"aStakeTypedThenTheOtherBox",
                                    [](Game& g) {
                                        g.setStake("-5000");
                                        g.placeBet(2, true);
                                    }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(GameRules, theStakeAndTheBoxesTakeInputAgainAfterPlayAgain)
{
    openBettingWithOdds(8, 3);
    tick(1);
    random.addSpeeds(5, 8, 2, 3);
    ticksUntilSettled();
    game().raceTick();
    game().playAgain();
    random.addOdds(4, 6);
    game().drawOdds();

    game().setStake("500");
    EXPECT_EQ(state().bet, "500");
    tick(2);
    EXPECT_EQ(recorder.messages.back(), notEnoughMoney) << "the new stake is the one checked";
    game().setStake("20");
    tick(2);
    EXPECT_TRUE(state().win2);
    EXPECT_EQ(state().Racing, "Racing");
}

TEST_F(GameRules, nothingIsTakenFromTheBettingWindowBeforeItIsShown)
{
    const GameState before = state();
    game().setStake("5");
    game().placeBet(1, true);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(recorder.messages.empty());
}

struct PenaltyCase
{
    const char* money;
    const char* after;
};

void PrintTo(const PenaltyCase& c, std::ostream* out)
{
    *out << "score " << c.money;
}

class ScorePenalty : public GameRules, public ::testing::WithParamInterface<PenaltyCase>
{
};

TEST_P(ScorePenalty, costsTenPointsAfterItsMessage)
{
    std::string moneyWhileShown;
    const GameState* watchedState = nullptr;
    GameState initial;
    initial.Money = GetParam().money;
    initial.raceWindowShown = true; // the score box is clicked in the race window
    Game watched{random,
                 [&](const std::string& text) {
                     recorder.messages.push_back(text);
                     moneyWhileShown = watchedState->Money;
                 },
                 initial};
    watchedState = &watched.state();
    watched.scoreBoxPenalty();
    EXPECT_EQ(recorder.messages, std::vector<std::string>{cheating});
    EXPECT_EQ(moneyWhileShown, GetParam().money);
    EXPECT_EQ(watched.state().Money, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Scores, ScorePenalty,
    ::testing::Values(PenaltyCase{"100", "90"}, PenaltyCase{"5", "-5"},
                      PenaltyCase{"103.75", "93.75"}, PenaltyCase{"0.001", "-9.999"},
                      PenaltyCase{"-1.79769313486231e+308", "-1.79769313486231e+308"}));

TEST_F(GameRules, aPenaltyDuringARaceChangesTheScoreTheSettlementReads)
{
    openBettingWithOdds(8, 3);
    tick(1);
    random.addSpeeds(5, 8, 2, 3);
    game().raceTick();
    game().scoreBoxPenalty();
    EXPECT_EQ(state().Money, "90");
    ticksUntilSettled();
    EXPECT_EQ(state().Money, "93.75");
}

TEST_F(GameRules, playAgainResetsTheRaceAndLeavesTheRest)
{
    openBettingWithOdds(8, 3);
    tick(1);
    random.addSpeeds(5, 8, 2, 3);
    ticksUntilSettled();
    game().raceTick();

    GameState expected = state();
    expected.win1 = false;
    expected.win2 = false;
    expected.pHorse1 = 240;
    expected.pHorse2 = 240;
    expected.Racing = "Not Racing";
    expected.Text1 = "0";
    expected.raceWindowShown = false;
    expected.bettingWindowShown = true;
    ASSERT_EQ(state().Text2, "2");

    game().playAgain();
    EXPECT_EQ(state(), expected)
        << "Text2, Choose, Odds, Label4, Label5, Money, bet and the odds stay";

    random.addOdds(2, 9);
    game().drawOdds();
    EXPECT_EQ(state().horse1odd, "2");
    EXPECT_EQ(state().OutOf, "Out of 103.75");
}

// Whether "Play again" would act now: it is tried on a copy of the game.
bool playAgainActs(const Game& game)
{
    Game probe = game;
    probe.playAgain();
    return probe.state() != game.state();
}

// While the race window is shown, its "Play again" item is available exactly when choosing it
// acts, at every step of a game; the settlement's message is one of the steps.
TEST_F(GameRules, playAgainIsAvailableExactlyWhenItActs)
{
    const Game* checked = nullptr;
    const auto check = [&](const std::string& step) {
        const bool acts = playAgainActs(*checked);
        if (checked->state().raceWindowShown)
            EXPECT_EQ(checked->state().playAgainAvailable, acts) << step;
        else
            EXPECT_FALSE(acts) << step << ": the race window is hidden";
    };
    Game watched{random,
                 [&](const std::string& text) {
                     recorder.messages.push_back(text);
                     check("while \"" + text + "\" is open");
                 },
                 {}};
    checked = &watched;
    const auto step = [&](const std::string& name, auto operation) {
        operation(watched);
        check(name);
    };
    check("start-up");
    step("betting window shown", [](Game& g) { g.showBettingWindow(); });
    random.addOdds(8, 3);
    step("odds drawn", [](Game& g) { g.drawOdds(); });
    step("a tick before the bet", [](Game& g) { g.raceTick(); });
    step("bet accepted", [](Game& g) { g.placeBet(1, true); });
    EXPECT_FALSE(watched.state().playAgainAvailable)
        << "greyed from the moment the bet is accepted";
    random.addSpeeds(5, 8, 2, 3);
    step("first tick", [](Game& g) { g.raceTick(); });
    step("penalty during the race", [](Game& g) { g.scoreBoxPenalty(); });
    for (int tick = 0; tick < 40 && watched.state().Racing == "Racing"; ++tick)
        step("race tick", [](Game& g) { g.raceTick(); });
    ASSERT_EQ(watched.state().Racing, "Not Racing");
    EXPECT_FALSE(watched.state().playAgainAvailable) << "the tick after the settlement offers it";
    step("tick after the settlement", [](Game& g) { g.raceTick(); });
    EXPECT_TRUE(watched.state().playAgainAvailable);
    step("penalty after the race", [](Game& g) { g.scoreBoxPenalty(); });
    step("play again", [](Game& g) { g.playAgain(); });
    EXPECT_TRUE(watched.state().bettingWindowShown);
    step("a tick while betting", [](Game& g) { g.raceTick(); });
    random.addOdds(4, 6);
    step("fresh odds", [](Game& g) { g.drawOdds(); });
    step("second bet", [](Game& g) { g.placeBet(2, true); });
    EXPECT_EQ(watched.state().Racing, "Racing");
    EXPECT_EQ(recorder.messages.size(), 3u) << "two penalties and one settlement";
}

// Whether the player's input is taken is the rules' decision, in whatever phase it arrives:
// the race window's score box and "Play again" act only while that window is shown.
struct HiddenRaceWindowCase
{
    const char* name;
    void (*reach)(Game&); // from start-up to the phase
};

void PrintTo(const HiddenRaceWindowCase& c, std::ostream* out)
{
    *out << c.name;
}

class HiddenRaceWindow : public GameRules,
                         public ::testing::WithParamInterface<HiddenRaceWindowCase>
{
};

TEST_P(HiddenRaceWindow, takesNeitherThePenaltyNorPlayAgain)
{
    random.addOdds(8, 3);
    random.addSpeeds(5, 8, 2, 3);
    random.addOdds(4, 6);
    GetParam().reach(game());
    ASSERT_FALSE(state().raceWindowShown);
    const GameState before = state();
    const std::size_t messages = recorder.messages.size();
    game().scoreBoxPenalty();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(recorder.messages.size(), messages) << "no penalty message";
    game().playAgain();
    EXPECT_EQ(state(), before);
}

INSTANTIATE_TEST_SUITE_P(Phases, HiddenRaceWindow,
                         ::testing::Values(HiddenRaceWindowCase{"beforeTheBettingWindowIsShown",
                                                                [](Game&) {}},
                                           HiddenRaceWindowCase{"firstBetting",
                                                                [](Game& g) {
                                                                    g.showBettingWindow();
                                                                    g.drawOdds();
                                                                    g.raceTick();
                                                                }},
                                           HiddenRaceWindowCase{"bettingAfterPlayAgain",
                                                                [](Game& g) {
                                                                    g.showBettingWindow();
                                                                    g.drawOdds();
                                                                    g.placeBet(1, true);
                                                                    for (int tick = 0; tick < 40;
                                                                         ++tick)
                                                                        g.raceTick();
                                                                    g.playAgain();
                                                                    g.drawOdds();
                                                                    g.raceTick();
                                                                }}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(GameRules, playAgainWaitsUntilTheRaceIsSettled)
{
    openBettingWithOdds(8, 3);
    tick(1);
    const GameState racing = state();
    game().playAgain(); // Ctrl+N, before the first tick
    EXPECT_EQ(state(), racing);
}

TEST_F(GameRules, oddsAreDrawnOnceWhileTheBettingWindowIsShown)
{
    random.addOdds(4, 4);
    game().drawOdds();
    EXPECT_EQ(random.reseeds(), 0u) << "nothing is drawn while the betting window is hidden";
    EXPECT_EQ(state().horse1odd, "");

    game().showBettingWindow();
    game().drawOdds();
    EXPECT_EQ(state().horse1odd, "4");
    EXPECT_EQ(state().horse2odd, "4") << "equal odds are a valid draw";
    EXPECT_EQ(random.reseeds(), 1u);

    const GameState drawn = state();
    for (int i = 0; i < 100; ++i)
        game().drawOdds();
    EXPECT_EQ(state(), drawn);
    EXPECT_EQ(random.reseeds(), 1u);
}

TEST_F(GameRules, oddsDrawsCoverTwoToTenAtTheirExtremes)
{
    game().showBettingWindow();
    random.add({0.0f, 0x1.fffffep-1f}); // the smallest and largest draws
    game().drawOdds();
    EXPECT_EQ(state().horse1odd, "2");
    EXPECT_EQ(state().horse2odd, "10");
}

TEST_F(GameRules, ticksBeforeTheFirstBetOnlyRefreshTheRaceWindowLines)
{
    game().raceTick();
    EXPECT_EQ(state().Odds, ":");
    EXPECT_EQ(state().Label4, "");
    EXPECT_TRUE(state().playAgainAvailable);

    openBettingWithOdds(8, 3);
    game().raceTick();
    EXPECT_EQ(state().Odds, "3:8") << "horse 2 first while no box is ticked";
    EXPECT_EQ(state().pHorse1, 240.0f);
    EXPECT_EQ(state().pHorse2, 240.0f);
    EXPECT_EQ(state().Text1, "Text1");
}

TEST_F(GameRules, equalSpeedsAreDrawnAgainAfterAReseed)
{
    openBettingWithOdds(2, 2);
    tick(2);
    random.addSpeeds(1, 2, 1, 2);
    random.addSpeeds(2, 2, 2, 2);
    random.addSpeeds(2, 2, 1, 2);
    const std::size_t reseedsBefore = random.reseeds();
    game().raceTick();
    EXPECT_EQ(random.reseeds() - reseedsBefore, 3u);
    EXPECT_EQ(state().Text1, "2");
    EXPECT_EQ(state().Text2, "1");
    EXPECT_EQ(state().pHorse1, 300.0f) << "the drawing tick moves the horses too";
    ticksUntilSettled();
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"Horse 1 won!  You lost the bet!"});
}

TEST_F(GameRules, aBetBeforeTheFirstOddsDrawRunsOnFreshlyDrawnOdds)
{
    game().showBettingWindow(); // the betting window is open, its timer has not ticked yet
    random.addOdds(6, 7);
    tick(1);
    EXPECT_EQ(state().horse1odd, "6");
    EXPECT_EQ(state().horse2odd, "7");
    EXPECT_EQ(state().Choose, "1");
    random.addSpeeds(3, 6, 5, 7);
    EXPECT_EQ(ticksUntilSettled(), 37);
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"Horse 2 won!  You lost the bet!"});
}

TEST_F(GameRules, ticksDuringTheSettlementMessageNeverSettleAgain)
{
    int nestedTicks = 0;
    Game* nestedGame = nullptr;
    Game nested{random, [&](const std::string& text) {
                    recorder.messages.push_back(text);
                    for (int i = 0; i < 5; ++i, ++nestedTicks)
                        nestedGame->raceTick(); // the modal box keeps the timer running
                }};
    nestedGame = &nested;
    const GameState& s = nested.state();
    nested.showBettingWindow();
    random.addOdds(8, 3);
    nested.drawOdds();
    nested.placeBet(1, true);
    random.addSpeeds(5, 8, 2, 3);
    for (int i = 0; i < 37; ++i)
        nested.raceTick();

    EXPECT_EQ(nestedTicks, 5);
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"Horse 1 won!  You won the bet!"});
    EXPECT_EQ(s.Money, "103.75");
    EXPECT_EQ(s.Racing, "Not Racing");
    EXPECT_EQ(s.pHorse1, 5640.0f);
    for (int i = 0; i < 5; ++i)
        nested.raceTick();
    EXPECT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(s.Money, "103.75");
}

// A counting wrapper around the real generator, with the clock frozen.
class FrozenClockRandom final : public RandomSource
{
public:
    void reseed() override
    {
        ++reseeds;
        m_random.reseed();
    }
    float draw() override { return m_random.draw(); }
    int reseeds = 0;

private:
    ClockSeededRandom m_random{[] { return std::uint64_t{123456789}; }};
};

TEST(FrozenClock, everySpeedDrawEndsWithinAFewAttempts)
{
    FrozenClockRandom random;
    int messages = 0;
    int worstAttempts = 0;
    for (int race = 0; race < 2000; ++race) {
        GameState initial; // the tightest odds: half of all pairs are equal
        initial.horse1odd = "2";
        initial.horse2odd = "2";
        initial.Choose = "1";
        initial.bet = "0";
        Game game{random, [&](const std::string&) { ++messages; }, initial};
        const GameState& state = game.state();
        game.showBettingWindow();
        game.placeBet(1, true);
        const int before = random.reseeds;
        game.raceTick();
        worstAttempts = std::max(worstAttempts, random.reseeds - before);
        ASSERT_NE(state.Text1, state.Text2);
        for (int t = 0; t < 100 && state.Racing == "Racing"; ++t)
            game.raceTick();
        ASSERT_EQ(state.Racing, "Not Racing");
    }
    EXPECT_EQ(messages, 2000);
    EXPECT_LE(worstAttempts, 40);
}

// What a state says about its race, as the narration reads it.
struct FactsCase
{
    const char* name;
    GameState state;
    bool raceRuns;
    int horseBetOn, leader, quartersRun;
    bool finishReached;
    std::optional<int> ticksLeft;
};

void PrintTo(const FactsCase& c, std::ostream* out)
{
    *out << c.name;
}

// A race on horse 1 with speeds 5 and 2 (150 and 60 twips a move), the horses at these places.
GameState raceAt(float horse1, float horse2, const char* speed1 = "5", const char* speed2 = "2")
{
    GameState state;
    state.Racing = "Racing";
    state.raceWindowShown = true;
    state.win1 = true;
    state.Text1 = speed1;
    state.Text2 = speed2;
    state.pHorse1 = horse1;
    state.pHorse2 = horse2;
    return state;
}

class RaceFacts : public ::testing::TestWithParam<FactsCase>
{
};

TEST_P(RaceFacts, areReadFromTheState)
{
    const FactsCase& c = GetParam();
    EXPECT_EQ(raceRuns(c.state), c.raceRuns);
    EXPECT_EQ(horseBetOn(c.state), c.horseBetOn);
    EXPECT_EQ(leader(c.state), c.leader);
    EXPECT_EQ(quartersRun(c.state), c.quartersRun);
    EXPECT_EQ(finishReached(c.state), c.finishReached);
    EXPECT_EQ(ticksLeft(c.state), c.ticksLeft);
}

GameState onHorse2(GameState state)
{
    state.win1 = false;
    state.win2 = true;
    return state;
}

GameState settled(GameState state)
{
    state.Racing = "Not Racing";
    return state;
}

INSTANTIATE_TEST_SUITE_P(States, RaceFacts,
                         ::testing::Values(FactsCase{.name = "initialValues",
                                                     .state = {},
                                                     .raceRuns = false,
                                                     .horseBetOn = 2,
                                                     .leader = 0,
                                                     .quartersRun = 0,
                                                     .finishReached = false,
                                                     .ticksLeft = std::nullopt},
                                           FactsCase{.name = "atTheStart",
                                                     .state = raceAt(240, 240, "Text1", "Text2"),
                                                     .raceRuns = true,
                                                     .horseBetOn = 1,
                                                     .leader = 0,
                                                     .quartersRun = 0,
                                                     .finishReached = false,
                                                     .ticksLeft = std::nullopt},
                                           FactsCase{.name = "halfWay",
                                                     .state = raceAt(2940, 1320),
                                                     .raceRuns = true,
                                                     .horseBetOn = 1,
                                                     .leader = 1,
                                                     .quartersRun = 2,
                                                     .finishReached = false,
                                                     .ticksLeft = 18},
                                           FactsCase{
                                               .name = "horse2AheadOnHorse2",
                                               .state = onHorse2(raceAt(1320, 2940, "2", "5")),
                                               .raceRuns = true,
                                               .horseBetOn = 2,
                                               .leader = 2,
                                               .quartersRun = 2,
                                               .finishReached = false,
                                               .ticksLeft = 18},
                                           FactsCase{.name = "fourMovesLeftExactly",
                                                     .state = raceAt(4920, 2000),
                                                     .raceRuns = true,
                                                     .horseBetOn = 1,
                                                     .leader = 1,
                                                     .quartersRun = 3,
                                                     .finishReached = false,
                                                     .ticksLeft = 4},
                                           FactsCase{.name = "aBitMoreThanFourMoves",
                                                     .state = raceAt(4890, 2000),
                                                     .raceRuns = true,
                                                     .horseBetOn = 1,
                                                     .leader = 1,
                                                     .quartersRun = 3,
                                                     .finishReached = false,
                                                     .ticksLeft = 5},
                                           FactsCase{.name = "pastTheFinish",
                                                     .state = raceAt(5640, 2400),
                                                     .raceRuns = true,
                                                     .horseBetOn = 1,
                                                     .leader = 1,
                                                     .quartersRun = 4,
                                                     .finishReached = true,
                                                     .ticksLeft = 0},
                                           FactsCase{.name = "levelTakesHorse2sSpeed",
                                                     .state = raceAt(1440, 1440, "5", "3"),
                                                     .raceRuns = true,
                                                     .horseBetOn = 1,
                                                     .leader = 0,
                                                     .quartersRun = 0,
                                                     .finishReached = false,
                                                     .ticksLeft = 46},
                                           FactsCase{.name = "speedNoNumber",
                                                     .state = raceAt(2940, 1320, "abc"),
                                                     .raceRuns = true,
                                                     .horseBetOn = 1,
                                                     .leader = 1,
                                                     .quartersRun = 2,
                                                     .finishReached = false,
                                                     .ticksLeft = std::nullopt},
                                           FactsCase{.name = "speedNegative",
                                                     .state = raceAt(2940, 1320, "-5"),
                                                     .raceRuns = true,
                                                     .horseBetOn = 1,
                                                     .leader = 1,
                                                     .quartersRun = 2,
                                                     .finishReached = false,
                                                     .ticksLeft = std::nullopt},
                                           FactsCase{.name = "settledRaceRunsNoMore",
                                                     .state = settled(raceAt(5640, 2400)),
                                                     .raceRuns = false,
                                                     .horseBetOn = 1,
                                                     .leader = 1,
                                                     .quartersRun = 4,
                                                     .finishReached = true,
                                                     .ticksLeft = 0}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
