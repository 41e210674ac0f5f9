#pragma once

#include "rules/game.h"
#include "tests/support/scriptedrandom.h"
#include "windows/betform.h"
#include "windows/gamewindows.h"
#include "windows/racewindow.h"

#include <QCheckBox>
#include <QPoint>
#include <QTest>
#include <QTimer>
#include <memory>

namespace canterly::testing {

// What the widget tests reach the game's windows by: the windows of a case, made by the test
// from the random source here, and the accessors that every such test needs.
class WindowsFixture
{
protected:
    std::unique_ptr<ScriptedRandom> random = std::make_unique<ScriptedRandom>();
    std::unique_ptr<GameWindows> windows;

    RaceWindow& race() { return windows->raceWindow(); }
    BetForm& bet() { return windows->betForm(); }
    const GameState& state() { return windows->game().state(); }

    // Clicks a horse's box as a player does, on the box itself.
    void clickHorse(int horse)
    {
        QCheckBox* box = bet().horseBox(horse);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    // Runs the race window's timer's handler until the race is settled (no race outlasts 100
    // ticks).
    void runTheRace()
    {
        for (int tick = 0; tick < 100 && raceRuns(state()); ++tick)
            windows->raceTimerTick();
    }

    // Stops the real timers, so a test can run their handlers one tick at a time.
    void stopTimers()
    {
        race().timer()->stop();
        bet().timer()->stop();
    }
};

} // namespace canterly::testing
