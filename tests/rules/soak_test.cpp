#include "rules/game.h"
#include "tests/support/randomgame.h"

#include <gtest/gtest.h>

using namespace canterly;
using canterly::testing::RandomGame;
using canterly::testing::SeededChoices;

namespace {

TEST(Soak, thousandsOfRandomRacesKeepEveryInvariant)
{
    SeededChoices choices(20261222);
    ClockSeededRandom random([n = std::uint64_t{0}]() mutable { return n += 7; });
    RandomGame<Game>* driver = nullptr;
    Game rules{random, [&](const std::string& text) { driver->message(text); }};
    RandomGame<Game> game(rules, choices);
    driver = &game;
    rules.showBettingWindow();

    const int races = 3000;
    for (int race = 0; race < races && !game.problem(); ++race)
        game.race();
    ASSERT_FALSE(game.problem()) << *game.problem();
    EXPECT_EQ(game.racesRun(), races);
    EXPECT_GE(game.messages(), races);
}

} // namespace
