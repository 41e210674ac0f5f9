#pragma once

// Random games and the one set of invariants they keep, for the rules' and the windows' soak
// tests and the fuzz target. The driver plays a Target: the rules' Game itself, or anything with
// its operations (drawOdds, placeBet, setStake, raceTick, scoreBoxPenalty, playAgain) and a
// state(), such as the windows driven through their controls. Its choices come from a seeded
// generator or from the fuzzer's bytes.

#include "rules/game.h"
#include "rules/gamestate.h"
#include "rules/numbertext.h"
#include "tests/support/acceptedbet.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace canterly::testing {

enum class Phase { Betting, Racing, Result, None };

inline Phase phaseOf(const GameState& s)
{
    if (s.bettingWindowShown && !s.raceWindowShown && !raceRuns(s))
        return Phase::Betting;
    if (s.raceWindowShown && !s.bettingWindowShown && raceRuns(s))
        return Phase::Racing;
    if (s.raceWindowShown && !s.bettingWindowShown && !raceRuns(s))
        return Phase::Result;
    return Phase::None;
}

// What holds after every operation, whatever came before: the score reads strictly as a finite
// number, the game is in one of its three phases, the horses stand on their 30-twip grid from
// 240, at most one box is ticked, and Play again is not offered during a race. Returns what is
// wrong, or nothing.
inline std::optional<std::string> invariantProblem(const GameState& s)
{
    const auto money = readStrict(s.Money);
    if (!money || !std::isfinite(*money))
        return "the score \"" + s.Money + "\" is no finite number";
    if (phaseOf(s) == Phase::None)
        return "the windows and the status are in no phase";
    for (float position : {s.pHorse1, s.pHorse2})
        if (position < 240 || std::fmod(position - 240, 30.0f) != 0)
            return "a horse at " + std::to_string(position) + ", off the grid";
    if (s.win1 && s.win2)
        return "both boxes ticked";
    if (phaseOf(s) == Phase::Racing && s.playAgainAvailable)
        return "Play again offered during a race";
    return std::nullopt;
}

// Where a driver's choices come from.
class Choices
{
public:
    virtual ~Choices() = default;
    // A number from 0 to n - 1.
    virtual int below(int n) = 0;
    virtual std::string stake() = 0;
};

// Choices from a seeded generator; the stakes from a table of texts that read in every way.
class SeededChoices final : public Choices
{
public:
    explicit SeededChoices(std::uint32_t seed) : m_generator(seed) {}
    int below(int n) override { return static_cast<int>(m_generator() % static_cast<unsigned>(n)); }
    std::string stake() override
    {
        static const char* const stakes[] = {"10",          "0",        "-5",    "-1e308",
                                             "1e308",       "abc",      "12abc", "nan",
                                             "inf",         "",         "5.5",   "100",
                                             "99999999999", "-0",       "1e999", "0.01",
                                             "  7",         "Infinity", "-inf",  "3.14159265358979",
                                             "-1e309",      "5000",     "2.5",   "99999"};
        return stakes[below(static_cast<int>(std::size(stakes)))];
    }

private:
    std::mt19937 m_generator;
};

template <typename Target> class RandomGame
{
public:
    RandomGame(Target& target, Choices& choices) : m_target(target), m_choices(choices) {}

    // The game's message hook calls this with every message, while it shows. The timer goes on
    // ticking while a box is open, so now and then a tick comes in from inside it.
    void message(const std::string& text)
    {
        ++m_messages;
        if (text.find("the bet!") != std::string::npos)
            ++m_settlements;
        if (const auto problem = m_watch.settlementProblem(text, m_target.state()))
            fail(*problem);
        if (m_depth < 2 && m_choices.below(4) == 0) {
            ++m_depth;
            m_target.raceTick();
            --m_depth;
        }
    }

    // Any one operation, in any phase, as input can reach a window that has just been hidden.
    void anyStep()
    {
        switch (m_choices.below(8)) {
        case 0:
            run("drawOdds", [&] { m_target.drawOdds(); });
            break;
        case 1:
        case 2:
            run("placeBet", [&] { m_target.placeBet(horse(), m_choices.below(2) == 0); });
            break;
        case 3:
            run("setStake", [&] { m_target.setStake(m_choices.stake()); });
            break;
        case 4:
        case 5:
            for (int i = 1 + m_choices.below(100); i > 0; --i)
                run("raceTick", [&] { m_target.raceTick(); });
            break;
        case 6:
            run("scoreBoxPenalty", [&] { m_target.scoreBoxPenalty(); });
            break;
        default:
            run("playAgain", [&] { m_target.playAgain(); });
            break;
        }
    }

    // One whole race from the betting window back to it: a stake, the odds, bets until one is
    // accepted, the race with late input and penalties, the settlement, and Play again.
    void race()
    {
        const auto& state = m_target.state();
        run("setStake", [&] { m_target.setStake(m_choices.stake()); });
        for (int ms = 0; ms < 3; ++ms)
            run("drawOdds", [&] { m_target.drawOdds(); });
        // A hopeless score is met by a stake that reads as the lowest number there is.
        for (int attempt = 0; phaseOf(state) == Phase::Betting && attempt < 10; ++attempt) {
            if (attempt > 3)
                run("setStake", [&] { m_target.setStake(attempt > 5 ? "-1e309" : "0"); });
            run("placeBet", [&] { m_target.placeBet(horse(), true); });
        }
        expect(phaseOf(state) == Phase::Racing, "no bet was accepted");
        while (m_choices.below(3) == 0)
            lateInput();

        const int settlementsBefore = m_settlements;
        int ticks = 0;
        while (phaseOf(state) == Phase::Racing && ticks < 200) {
            if (m_choices.below(10) == 0)
                lateInput();
            if (m_choices.below(50) == 0)
                run("scoreBoxPenalty", [&] { m_target.scoreBoxPenalty(); });
            run("raceTick", [&] { m_target.raceTick(); });
            ++ticks;
        }
        expect(phaseOf(state) == Phase::Result,
               "the race ran " + std::to_string(ticks) + " ticks without a result");
        expect(m_settlements == settlementsBefore + 1, "the race did not settle exactly once");
        expect(state.Choose == "0", "Choose is not \"0\" after the settlement");
        expect(ticks <= 89 + 1, "the race outlasted speed 2");

        run("raceTick", [&] { m_target.raceTick(); });
        expect(state.playAgainAvailable, "Play again is not offered after the settlement");
        while (m_choices.below(3) == 0)
            lateInput();
        if (phaseOf(state) == Phase::Result)
            run("playAgain", [&] { m_target.playAgain(); });
        expect(phaseOf(state) == Phase::Betting, "Play again did not lead to the betting window");
        ++m_racesRun;
    }

    // The first thing that went wrong, with the operation after which it did; or nothing.
    const std::optional<std::string>& problem() const { return m_problem; }
    int messages() const { return m_messages; }
    int racesRun() const { return m_racesRun; }

private:
    int horse() { return 1 + m_choices.below(2); }

    // Whatever the event queue may still hold for the betting window once it is hidden, and,
    // during a race, a Play again that comes too early.
    void lateInput()
    {
        switch (m_choices.below(phaseOf(m_target.state()) == Phase::Racing ? 3 : 2)) {
        case 0:
            run("late placeBet", [&] { m_target.placeBet(horse(), m_choices.below(2) == 0); });
            break;
        case 1:
            run("late setStake", [&] { m_target.setStake(m_choices.stake()); });
            break;
        default:
            run("early playAgain", [&] { m_target.playAgain(); });
            break;
        }
    }

    // Runs one operation and checks the invariants after it: those of every state, and that
    // every race that was accepted settles once, when it ends, and no race more than once.
    template <typename Operation> void run(const char* name, Operation operation)
    {
        if (m_problem)
            return;
        const GameState before = m_target.state();
        operation();
        const GameState& after = m_target.state();
        m_watch.afterOperation(before, after);
        m_accepted += !raceRuns(before) && raceRuns(after);
        if (const auto problem = invariantProblem(after))
            fail(std::string(name) + ": " + *problem);
        else if (m_settlements > m_accepted)
            fail(std::string(name) + ": more settlements than accepted bets");
        else if (raceRuns(before) && !raceRuns(after) && m_settlements != m_accepted)
            fail(std::string(name) + ": a race ended without its settlement");
    }

    void expect(bool condition, const std::string& what)
    {
        if (!condition)
            fail("race " + std::to_string(m_racesRun) + ": " + what);
    }

    void fail(const std::string& what)
    {
        if (!m_problem)
            m_problem = what;
    }

    Target& m_target;
    Choices& m_choices;
    AcceptedBetWatch m_watch;
    std::optional<std::string> m_problem;
    int m_messages = 0;
    int m_settlements = 0;
    int m_accepted = 0;
    int m_racesRun = 0;
    int m_depth = 0;
};

} // namespace canterly::testing
