#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The scale settings that Qt reads from the environment before any window exists, judged before
// it reads them.
namespace canterly {

// Each scale a window can get, QT_SCALE_FACTOR times a screen's factor in
// QT_SCREEN_SCALE_FACTORS, lies within these: below, a window is a few pixels or none; above, the
// race window passes the 16384 pixels that Qt can paint (the bound of -geometry too).
inline constexpr double smallestScale = 0.25;
inline constexpr double largestScale = 16;

// What is wrong with the two variables' values, as one line without the program's name, or
// nothing when every scale they give is a number within the bounds. An empty or unset variable
// is no setting. Screen factors are written "SCALE;SCALE;..." or "SCREEN=SCALE;...".
std::optional<QString> scaleSettingFault(const QByteArray& scaleFactor,
                                         const QByteArray& screenScaleFactors);

// The same for this process's environment: prints "PROGRAM: fault" on stderr and returns 2 when
// there is a fault, nothing otherwise.
std::optional<int> refuseUnusableScale(const char* programName);

} // namespace canterly
