#include "rules/random.h"

#include <gtest/gtest.h>
#include <set>
#include <utility>

using namespace canterly;

namespace {

TEST(ClockSeededRandom, drawsLieInTheHalfOpenUnitInterval)
{
    ClockSeededRandom random;
    float lowest = 1;
    float highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const float value = random.draw();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
}

TEST(ClockSeededRandom, drawsAreSpreadEvenlyOverTenBins)
{
    ClockSeededRandom random;
    int bins[10] = {};
    const int draws = 100000;
    for (int i = 0; i < draws; ++i)
        ++bins[static_cast<int>(random.draw() * 10)];
    for (int count : bins)
        EXPECT_NEAR(count, draws / 10, 500); // about five standard deviations
}

TEST(ClockSeededRandom, aReseedAtAnUnchangedClockReadingGivesNewDraws)
{
    ClockSeededRandom random([] { return std::uint64_t{42}; });
    std::set<std::pair<float, float>> pairs;
    for (int i = 0; i < 1000; ++i) {
        random.reseed();
        pairs.insert({random.draw(), random.draw()});
    }
    EXPECT_EQ(pairs.size(), 1000u);
}

TEST(ClockSeededRandom, theSameClockReadingsReplayTheSameDraws)
{
    std::uint64_t reading = 7;
    ClockSeededRandom first([&] { return reading; });
    ClockSeededRandom second([&] { return reading; });
    for (int i = 0; i < 10; ++i) {
        reading += 1000;
        first.reseed();
        second.reseed();
        EXPECT_EQ(first.draw(), second.draw());
    }
}

} // namespace
