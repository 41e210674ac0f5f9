// The game with its races fixed in advance, for the tests that must meet a race of a given length:
//   fixed_races RACES [Qt's options...]
// RACES is, for each race in turn, the odds of horse 1 and horse 2 and then their speeds, as
// odds1:odds2:speed1:speed2, the races separated by commas ("10:9:10:3,2:3:2:1"); once they are
// run, the clock's chance takes over. Each race's odds are drawn as the betting window opens
// before it, and its speeds at its start.
#include "rules/random.h"
#include "tests/support/scriptedrandom.h"
#include "windows/playgame.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using canterly::testing::ScriptedRandom;

class FixedThenClock final : public canterly::RandomSource
{
public:
    explicit FixedThenClock(ScriptedRandom fixed) : m_fixed(std::move(fixed)) {}

    void reseed() override
    {
        if (m_fixed.drawsLeft() == 0)
            m_clock.reseed();
    }
    float draw() override { return m_fixed.drawsLeft() > 0 ? m_fixed.draw() : m_clock.draw(); }

private:
    ScriptedRandom m_fixed;
    canterly::ClockSeededRandom m_clock;
};

// The draws of the races written, or false for a race that the rules could not draw.
bool readRaces(const std::string& text, ScriptedRandom& fixed)
{
    std::istringstream races(text);
    std::string race;
    while (std::getline(races, race, ',')) {
        int odds1 = 0;
        int odds2 = 0;
        int speed1 = 0;
        int speed2 = 0;
        char end = 0;
        const int read =
            std::sscanf(race.c_str(), "%d:%d:%d:%d%c", &odds1, &odds2, &speed1, &speed2, &end);
        if (read != 4)
            return false;
        const auto oddsOk = [](int odds) { return odds >= 2 && odds <= 10; };
        if (!oddsOk(odds1) || !oddsOk(odds2) || speed1 < 1 || speed1 > odds1 || speed2 < 1 ||
            speed2 > odds2 || speed1 == speed2)
            return false;
        fixed.addOdds(odds1, odds2);
        fixed.addSpeeds(speed1, odds1, speed2, odds2);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    ScriptedRandom fixed;
    if (argc < 2 || !readRaces(argv[1], fixed)) {
        std::fputs("usage: fixed_races ODDS1:ODDS2:SPEED1:SPEED2[,...] [Qt's options]\n"
                   "  odds 2 to 10, each speed 1 to its horse's odds, the two speeds apart\n",
                   stderr);
        return 2;
    }
    FixedThenClock random(std::move(fixed));
    // The races are this program's; the rest of the line is the game's.
    argv[1] = argv[0];
    return canterly::playGame(argc - 1, argv + 1, random);
}
