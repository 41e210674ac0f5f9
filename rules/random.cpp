#include "rules/random.h"

#include <chrono>
#include <utility>

namespace canterly {
namespace {

std::uint64_t mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

std::uint64_t steadyClockReading()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

ClockSeededRandom::ClockSeededRandom(Clock clock) : m_clock(std::move(clock))
{
    reseed();
}

void ClockSeededRandom::reseed()
{
    ++m_reseeds;
    m_state = mix(m_clock()) ^ mix(m_reseeds * 0x9e3779b97f4a7c15ULL);
}

std::uint64_t ClockSeededRandom::next()
{
    m_state += 0x9e3779b97f4a7c15ULL;
    return mix(m_state);
}

float ClockSeededRandom::draw()
{
    // The top 24 bits fill a float's mantissa exactly: k / 2^24 for k below 2^24, so never 1.
    return static_cast<float>(next() >> 40) * 0x1p-24f;
}

} // namespace canterly
