#pragma once

#include "rules/random.h"

#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace canterly::testing {

// Plays back a fixed list of draws, so a test knows every odds and speed in advance.
class ScriptedRandom final : public RandomSource
{
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<float> draws) : m_draws(draws.begin(), draws.end()) {}

    void reseed() override { ++m_reseeds; }
    float draw() override
    {
        if (m_draws.empty())
            throw std::logic_error("the script ran out of draws");
        const float value = m_draws.front();
        m_draws.pop_front();
        return value;
    }

    void add(std::initializer_list<float> draws) { m_draws.insert(m_draws.end(), draws); }
    // The two draws of an odds draw that give these odds.
    void addOdds(int odds1, int odds2) { add({oddsDraw(odds1), oddsDraw(odds2)}); }
    // The two draws of one speed attempt that give these speeds under these odds.
    void addSpeeds(int speed1, int odds1, int speed2, int odds2)
    {
        add({speedDraw(speed1, odds1), speedDraw(speed2, odds2)});
    }

    static float oddsDraw(int odds) { return (static_cast<float>(odds) - 1.5f) / 9.0f; }
    static float speedDraw(int speed, int odds)
    {
        return (static_cast<float>(speed) - 0.5f) / static_cast<float>(odds);
    }

    std::size_t reseeds() const { return m_reseeds; }
    std::size_t drawsLeft() const { return m_draws.size(); }

private:
    std::deque<float> m_draws;
    std::size_t m_reseeds = 0;
};

// Records the messages that a rule shows, dismissing each at once.
struct MessageRecorder
{
    std::vector<std::string> messages;
    auto hook()
    {
        return [this](const std::string& text) { messages.push_back(text); };
    }
};

} // namespace canterly::testing
