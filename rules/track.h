#pragma once

namespace canterly {

// The track, in twips: where each horse's picture starts and where the race is won, and how far
// a horse moves a tick for each unit of its speed.
inline constexpr float startPosition = 240;
inline constexpr float finishThreshold = 5520;
inline constexpr double stepPerSpeedUnit = 30;

} // namespace canterly
