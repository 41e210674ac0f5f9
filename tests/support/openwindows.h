#pragma once

#include "tests/support/scriptedrandom.h"
#include "windows/betform.h"
#include "windows/gamewindows.h"
#include "windows/racewindow.h"

#include <QAction>
#include <QTimer>
#include <memory>
#include <utility>

namespace canterly::testing {

// All three windows, About as well, the game's values as given. Both timers are stopped, so that
// nothing changes unless the test runs their ticks; the odds first drawn are 10:10.
inline std::unique_ptr<GameWindows> openWindows(ScriptedRandom& random, GameState values = {})
{
    random.addOdds(10, 10);
    auto windows = std::make_unique<GameWindows>(random, std::move(values));
    windows->raceWindow().aboutAction()->trigger();
    windows->raceWindow().timer()->stop();
    windows->betForm().timer()->stop();
    return windows;
}

} // namespace canterly::testing
