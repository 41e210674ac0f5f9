// Random sequences of the game's operations in any phase, with any stake text, checking after
// every step the invariants of tests/support/randomgame.h: a finite score, one of the three
// phases, horses on their grid, every race settled exactly once, on the horse, stake and odds
// that were accepted.
#include "rules/game.h"
#include "tests/support/randomgame.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

using namespace canterly;

namespace {

// Draws taken from the fuzzer's bytes while they last, then from a fixed-clock generator.
class FuzzedRandom final : public RandomSource
{
public:
    explicit FuzzedRandom(FuzzedDataProvider& data) : m_data(data) {}
    void reseed() override { m_fallback.reseed(); }
    float draw() override
    {
        if (m_data.remaining_bytes() >= 3)
            return static_cast<float>(
                       m_data.ConsumeIntegralInRange<std::uint32_t>(0, (1u << 24) - 1)) *
                   0x1p-24f;
        return m_fallback.draw();
    }

private:
    FuzzedDataProvider& m_data;
    ClockSeededRandom m_fallback{[] { return std::uint64_t{1}; }};
};

// The driver's choices from the fuzzer's bytes; once they are used up, always the first.
class FuzzedChoices final : public canterly::testing::Choices
{
public:
    explicit FuzzedChoices(FuzzedDataProvider& data) : m_data(data) {}
    int below(int n) override
    {
        return m_data.remaining_bytes() > 0 ? m_data.ConsumeIntegralInRange(0, n - 1) : 0;
    }
    std::string stake() override { return m_data.ConsumeRandomLengthString(24); }

private:
    FuzzedDataProvider& m_data;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    FuzzedRandom random(data);
    FuzzedChoices choices(data);
    canterly::testing::RandomGame<Game>* driver = nullptr;
    Game rules{random, [&](const std::string& text) { driver->message(text); }};
    canterly::testing::RandomGame<Game> game(rules, choices);
    driver = &game;
    rules.showBettingWindow();
    while (data.remaining_bytes() > 0 && !game.problem())
        game.anyStep();
    if (game.problem()) {
        std::fprintf(stderr, "%s\n", game.problem()->c_str());
        std::abort();
    }
    return 0;
}
