#pragma once

#include <cstdint>
#include <functional>

namespace canterly {

// The game's source of chance. The rules reseed it before every odds draw and every attempt at
// drawing speeds, then take uniform draws in [0, 1).
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual void reseed() = 0;
    // A uniform single-precision value in [0, 1); never 1.
    virtual float draw() = 0;
};

// Clock readings in any unit; only their change matters.
using Clock = std::function<std::uint64_t()>;

// Nanoseconds of the steady clock.
std::uint64_t steadyClockReading();

// A splitmix64 stream reseeded from the clock. Each reseed also mixes in how many reseeds came
// before it, so an unchanged clock reading never brings back the previous draws.
class ClockSeededRandom final : public RandomSource
{
public:
    explicit ClockSeededRandom(Clock clock = steadyClockReading);

    void reseed() override;
    float draw() override;

private:
    std::uint64_t next();

    Clock m_clock;
    std::uint64_t m_reseeds = 0;
    std::uint64_t m_state = 0;
};

} // namespace canterly
