// Random sequences of the game's operations, with any stake text, checking after every step
// that the score reads strictly to a finite number, that the state is in one of the three
// phases, that horses stay on their grid, and that every race settles exactly once.
#include "game.h"
#include "numbertext.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

using namespace canterly;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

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

bool onGrid(float position)
{
    return position >= 240 && std::fmod(position - 240, 30.0f) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    FuzzedRandom random(data);
    Game* game = nullptr;
    int settlements = 0;
    int depth = 0;
    Game rules{random, [&](const std::string& text) {
                   if (text.find("the bet!") != std::string::npos)
                       ++settlements;
                   // The timer keeps ticking while a box is open.
                   if (depth < 2 && data.remaining_bytes() > 0 && data.ConsumeBool()) {
                       ++depth;
                       game->raceTick();
                       --depth;
                   }
               }};
    game = &rules;
    GameState& state = rules.state();
    state.BetFormShown = true;

    int races = 0;
    while (data.remaining_bytes() > 0) {
        const bool wasRacing = state.Racing == "Racing";
        switch (data.ConsumeIntegralInRange(0, 6)) {
        case 0:
            rules.drawOdds();
            break;
        case 1:
        case 2: {
            if (!state.BetFormShown)
                break; // the betting window's boxes are only clickable while it is shown
            state.bet = data.ConsumeRandomLengthString(24);
            const int horse = data.ConsumeBool() ? 1 : 2;
            (horse == 1 ? state.win1 : state.win2) = !(horse == 1 ? state.win1 : state.win2);
            rules.placeBet(horse);
            races += state.Racing == "Racing";
            break;
        }
        case 3:
        case 4:
            for (int i = data.ConsumeIntegralInRange(1, 100); i > 0; --i)
                rules.raceTick();
            break;
        case 5:
            rules.scoreBoxPenalty();
            break;
        case 6:
            if (state.mnuFilePagain && state.CanterlyShown)
                rules.playAgain();
            break;
        }

        const auto money = readStrict(state.Money);
        check(money && std::isfinite(*money));
        check(onGrid(state.pHorse1) && onGrid(state.pHorse2));
        const bool betting =
            state.BetFormShown && !state.CanterlyShown && state.Racing == "Not Racing";
        const bool racing = !state.BetFormShown && state.CanterlyShown && state.Racing == "Racing";
        const bool result =
            !state.BetFormShown && state.CanterlyShown && state.Racing == "Not Racing";
        check(betting || racing || result);
        if (wasRacing && state.Racing != "Racing")
            check(settlements == races);
        check(settlements <= races);
    }
    return 0;
}
