#include "rules/game.h"

#include "rules/numbertext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace canterly {
namespace {

const std::string racing = "Racing";
const std::string notRacing = "Not Racing";
const std::string horse1 = "Horse 1";
const std::string horse2 = "Horse 2";

// Texts the game wrote itself always read strictly. The stake is the one text the player types:
// one that is no number as a whole is taken as the check that accepted it read it, leniently.
double readStrictOrLenient(const std::string& text)
{
    return readStrict(text).value_or(readLenient(text));
}

// One odds value from one draw, in single precision throughout (the build turns off fused
// multiply-add, which would round differently).
short oddsFromDraw(float draw)
{
    const float scaled = draw * 9.0f;
    const float shifted = scaled + 2.0f;
    return static_cast<short>(wholePart(shifted));
}

} // namespace

bool raceRuns(const GameState& state)
{
    return state.Racing == racing;
}

int horseBetOn(const GameState& state)
{
    return state.win1 ? 1 : 2;
}

int leader(const GameState& state)
{
    if (state.pHorse1 == state.pHorse2)
        return 0;
    return state.pHorse1 > state.pHorse2 ? 1 : 2;
}

int quartersRun(const GameState& state)
{
    const float lead = std::max(state.pHorse1, state.pHorse2);
    const double run = static_cast<double>(lead - startPosition) /
                       static_cast<double>(finishThreshold - startPosition);
    return std::clamp(static_cast<int>(std::floor(run * 4)), 0, 4);
}

bool finishReached(const GameState& state)
{
    return !(state.pHorse1 < finishThreshold && state.pHorse2 < finishThreshold);
}

// The fewest moves n with left <= n * stepPerSpeedUnit * speed, that product computed as a test
// against a given number of moves computes it, so that the two agree to the last bit.
std::optional<int> ticksLeft(const GameState& state)
{
    const int ahead = leader(state);
    const double speed = readLenient(ahead == 1 ? state.Text1 : state.Text2);
    if (!(speed > 0))
        return std::nullopt;
    const auto left =
        static_cast<double>(finishThreshold - (ahead == 1 ? state.pHorse1 : state.pHorse2));
    const auto reached = [left, speed](int moves) {
        return left <= static_cast<double>(moves) * stepPerSpeedUnit * speed;
    };
    constexpr int most = std::numeric_limits<int>::max();
    const double estimate = std::max(0.0, std::ceil(left / (stepPerSpeedUnit * speed)));
    if (!(estimate < most)) // far off, or a position that is no number
        return most;
    int moves = static_cast<int>(estimate);
    while (moves > 0 && reached(moves - 1))
        --moves;
    while (moves < most && !reached(moves))
        ++moves;
    return moves;
}

Game::Game(RandomSource& random, MessageHook showMessage, GameState initial)
    : m_state(std::move(initial)), m_random(random), m_showMessage(std::move(showMessage))
{
}

void Game::showBettingWindow()
{
    m_state.bettingWindowShown = true;
}

bool Game::inBettingPhase() const
{
    return m_state.bettingWindowShown && !raceRuns(m_state);
}

void Game::drawOdds()
{
    if (oddsDue())
        drawOddsNow();
}

bool Game::oddsDue() const
{
    const auto choose = readStrict(m_state.Choose);
    return m_state.bettingWindowShown && choose && *choose == 0;
}

void Game::drawOddsNow()
{
    m_random.reseed();
    const short first = oddsFromDraw(m_random.draw());
    const short second = oddsFromDraw(m_random.draw());
    m_state.horse1odd = integerText(first);
    m_state.horse2odd = integerText(second);
    m_state.Choose = "1";
    m_state.OutOf = "Out of " + m_state.Money;
}

void Game::placeBet(int horse, bool ticked)
{
    if ((horse != 1 && horse != 2) || !inBettingPhase())
        return;
    bool& box = horse == 1 ? m_state.win1 : m_state.win2;
    box = ticked;
    if (readLenient(m_state.bet) > readLenient(m_state.Money)) {
        box = false;
        m_showMessage("You do not have enough money to bet that!");
        return;
    }
    // A click in the betting window's first moment can come before its timer drew the odds;
    // a race on odds that were never drawn could not draw two different speeds.
    if (readStrict(m_state.Choose) != 1.0)
        drawOddsNow();
    startRace();
}

void Game::setStake(std::string text)
{
    if (inBettingPhase())
        m_state.bet = std::move(text);
}

void Game::startRace()
{
    m_state.raceWindowShown = true;
    m_state.bettingWindowShown = false;
    m_state.Racing = racing;
    // The race's first tick greys the item out as well; until then it must not offer a Play
    // again that would do nothing.
    m_state.playAgainAvailable = false;
}

void Game::playAgain()
{
    if (!m_state.raceWindowShown || !m_state.playAgainAvailable)
        return;
    m_state.win1 = false;
    m_state.win2 = false;
    m_state.pHorse1 = startPosition;
    m_state.pHorse2 = startPosition;
    m_state.Racing = notRacing;
    m_state.Text1 = "0";
    m_state.raceWindowShown = false;
    m_state.bettingWindowShown = true;
}

void Game::scoreBoxPenalty()
{
    if (!m_state.raceWindowShown)
        return;
    m_showMessage("So your tryin to cheat, ay!  Well your losin ten points for that");
    setMoney(readStrictOrLenient(m_state.Money) - scoreBoxPenaltyPoints);
}

void Game::raceTick()
{
    m_state.Odds = m_state.win1 ? m_state.horse1odd + ":" + m_state.horse2odd
                                : m_state.horse2odd + ":" + m_state.horse1odd;
    m_state.playAgainAvailable = !raceRuns(m_state);
    if (m_state.win1)
        m_state.Label4 = horse1;
    if (m_state.win2)
        m_state.Label4 = horse2;

    if (!raceRuns(m_state) || m_settling)
        return;

    if (readLenient(m_state.Text1) == 0)
        drawSpeeds();

    if (!finishReached(m_state)) {
        m_state.pHorse1 = static_cast<float>(static_cast<double>(m_state.pHorse1) +
                                             stepPerSpeedUnit * readLenient(m_state.Text1));
        m_state.pHorse2 = static_cast<float>(static_cast<double>(m_state.pHorse2) +
                                             stepPerSpeedUnit * readLenient(m_state.Text2));
        return;
    }
    settle();
}

// Each attempt reseeds first; the generator mixes a reseed count into the clock, so equal pairs
// do not repeat and the loop ends after a few attempts. Needs odds above 1 for at least one
// horse, which placeBet ensures.
void Game::drawSpeeds()
{
    const double odds1 = readStrictOrLenient(m_state.horse1odd);
    const double odds2 = readStrictOrLenient(m_state.horse2odd);
    double speed1 = 0;
    double speed2 = 0;
    do {
        m_random.reseed();
        speed1 = wholePart(odds1 * static_cast<double>(m_random.draw()) + 1);
        speed2 = wholePart(odds2 * static_cast<double>(m_random.draw()) + 1);
    } while (speed1 == speed2);
    m_state.Text1 = numberText(speed1);
    m_state.Text2 = numberText(speed2);
}

void Game::settle()
{
    m_settling = true;
    std::string outcome;
    if (m_state.pHorse2 > m_state.pHorse1) {
        outcome = "Horse 2 won!";
        m_state.Label5 = horse2;
    }
    if (m_state.pHorse1 > m_state.pHorse2) {
        outcome = "Horse 1 won!";
        m_state.Label5 = horse1;
    }

    if (m_state.Label5 != m_state.Label4) {
        m_showMessage(outcome + "  " + "You lost the bet!");
        setMoney(readStrictOrLenient(m_state.Money) - readStrictOrLenient(m_state.bet));
    } else {
        m_showMessage(outcome + "  " + "You won the bet!");
        const double odds1 = readStrictOrLenient(m_state.horse1odd);
        const double odds2 = readStrictOrLenient(m_state.horse2odd);
        const double ratio = m_state.Label4 == horse1 ? odds2 / odds1 : odds1 / odds2;
        setMoney(readStrictOrLenient(m_state.Money) + readStrictOrLenient(m_state.bet) * ratio);
    }
    setMoney(roundToCents(readLenient(m_state.Money)));
    m_state.Racing = notRacing;
    m_state.Choose = "0";
    m_settling = false;
}

// A result that is not finite, or whose text would not read back, leaves the score as it was.
void Game::setMoney(double value)
{
    if (auto text = readableNumberText(value))
        m_state.Money = std::move(*text);
}

} // namespace canterly
