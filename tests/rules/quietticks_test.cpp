// The windows let a timer sleep once its tick changed nothing, until the state changes. That is
// only sound if such a tick depends on the state alone: the next tick of the same timer, with
// no event between, must change nothing either, and neither may draw a random number. These
// tests check that over random games: penalties, refused bets, Play again, bursts of ticks and
// ticks that come while a message is open.
#include "rules/game.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace canterly;

namespace {

// A seeded generator that counts what the rules take from it.
class CountingRandom final : public RandomSource
{
public:
    explicit CountingRandom(std::uint32_t seed) : m_engine(seed) {}

    void reseed() override { ++used; }
    float draw() override
    {
        ++used;
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(m_engine);
    }

    std::uint64_t used = 0;

private:
    std::mt19937 m_engine;
};

enum class Timer { Bet, Race };

struct Coverage
{
    int quietTicks = 0;        // ticks that changed nothing, each checked with a second one
    int quietInMessage = 0;    // of those, ticks that came while a message was open
    int quietInSettlement = 0; // of those, while the settlement's message was open
    int quietInRace = 0;       // while a race ran
    int racesSettled = 0;
    int refusedBets = 0;
    int penalties = 0;
    int playAgains = 0;
    int oddsNotDue = 0; // ticks of the betting window's timer while no odds were due
};

// One random game: a player who clicks, types, cheats and plays again at random moments, and
// timers that tick one at a time or in bursts, also while a message is open.
class RandomGame
{
public:
    RandomGame(std::uint32_t seed, Coverage& coverage)
        : m_random(seed), m_choice(seed ^ 0x9e3779b9u), m_coverage(coverage),
          m_game(std::make_unique<Game>(m_random,
                                        [this](const std::string& text) { onMessage(text); }))
    {
        m_game->showBettingWindow();
    }

    void play(int operations)
    {
        for (int i = 0; i < operations && !::testing::Test::HasFailure(); ++i)
            runOneOperation();
    }

private:
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(m_choice); }

    void runOneOperation()
    {
        static const std::vector<std::string> stakes = {"10",  "1",  "0",     "abc",
                                                        "1e9", "-5", "100.5", "5,5"};
        switch (pick(10)) {
        case 0:
        case 1:
            checkedTick(Timer::Bet);
            break;
        case 2:
        case 3:
            checkedTick(Timer::Race);
            break;
        case 4: // a burst: the machine was busy and the ticks come back to back
            for (int n = pick(40); n > 0; --n)
                checkedTick(pick(2) == 0 ? Timer::Bet : Timer::Race);
            break;
        case 5:
            m_game->placeBet(1 + pick(2), pick(4) != 0);
            break;
        case 6:
            m_game->setStake(
                stakes[static_cast<std::size_t>(pick(static_cast<int>(stakes.size())))]);
            break;
        case 7:
            if (pick(4) == 0) {
                ++m_coverage.penalties;
                m_game->scoreBoxPenalty();
            }
            break;
        case 8:
            if (m_game->state().Racing != "Racing")
                ++m_coverage.playAgains;
            m_game->playAgain();
            break;
        case 9: // a whole race at once, so that settlements come often
            for (int n = 0; n < 400 && m_game->state().Racing == "Racing"; ++n)
                checkedTick(Timer::Race);
            break;
        }
    }

    void tick(Timer timer)
    {
        if (timer == Timer::Bet)
            m_game->drawOdds();
        else
            m_game->raceTick();
    }

    // A tick; when it changed nothing, the same timer ticks again at once, with no event between.
    void checkedTick(Timer timer)
    {
        const GameState before = m_game->state();
        const std::uint64_t used = m_random.used;
        const bool oddsDue = m_game->oddsDue();
        tick(timer);
        if (timer == Timer::Bet && !oddsDue) {
            // The binding lets this timer sleep through any change while no odds are due.
            EXPECT_TRUE(m_game->state() == before)
                << "the betting window's timer changed something while no odds were due";
            ++m_coverage.oddsNotDue;
        }
        if (m_game->state() != before)
            return;
        const char* which = timer == Timer::Bet ? "betting window's timer" : "race window's timer";
        EXPECT_EQ(m_random.used, used)
            << "a tick of the " << which << " that changed nothing drew a random number";
        tick(timer);
        EXPECT_TRUE(m_game->state() == before)
            << "the " << which << " changed something right after a tick that changed nothing";
        EXPECT_EQ(m_random.used, used);

        ++m_coverage.quietTicks;
        if (m_openMessages > 0)
            ++m_coverage.quietInMessage;
        if (m_inSettlement)
            ++m_coverage.quietInSettlement;
        if (before.Racing == "Racing")
            ++m_coverage.quietInRace;
    }

    // The toolkit's modal loop keeps both timers running while a message is open.
    void onMessage(const std::string& text)
    {
        const bool settlement = text.ends_with("the bet!");
        if (settlement)
            ++m_coverage.racesSettled;
        if (text.starts_with("You do not have enough money"))
            ++m_coverage.refusedBets;
        if (m_openMessages >= 2)
            return; // deep enough
        ++m_openMessages;
        const bool wasInSettlement = m_inSettlement;
        m_inSettlement = m_inSettlement || settlement;
        for (int n = pick(6); n > 0; --n)
            checkedTick(pick(2) == 0 ? Timer::Bet : Timer::Race);
        m_inSettlement = wasInSettlement;
        --m_openMessages;
    }

    CountingRandom m_random;
    std::mt19937 m_choice;
    Coverage& m_coverage;
    std::unique_ptr<Game> m_game;
    int m_openMessages = 0;
    bool m_inSettlement = false;
};

TEST(QuietTicks, aTickThatChangedNothingIsFollowedByOneThatChangesNothing)
{
    Coverage coverage;
    for (std::uint32_t seed = 1; seed <= 300 && !::testing::Test::HasFailure(); ++seed) {
        SCOPED_TRACE("game seed " + std::to_string(seed));
        RandomGame(seed, coverage).play(300);
    }
    // The games reached every situation the sleeping timers meet.
    EXPECT_GT(coverage.quietTicks, 10000);
    EXPECT_GT(coverage.quietInMessage, 100);
    EXPECT_GT(coverage.quietInSettlement, 50);
    EXPECT_GT(coverage.quietInRace, 50);
    EXPECT_GT(coverage.racesSettled, 300);
    EXPECT_GT(coverage.refusedBets, 50);
    EXPECT_GT(coverage.penalties, 50);
    EXPECT_GT(coverage.playAgains, 300);
    EXPECT_GT(coverage.oddsNotDue, 1000);
}

} // namespace
