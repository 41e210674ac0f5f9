#pragma once

// How an event flows. A control's signal (a box ticked, the stake edited, a menu item, a click
// on the score, a timer's tick) reaches GameWindows, a bound control's through the binding
// (StateBinding), which takes what it wrote itself for no input of the player's. GameWindows
// runs the one rules operation for it through runAndShow(), with what the player did as its
// arguments; the rules change GameState and nothing else. runAndShow() then calls showState(),
// where the binding writes into the controls, the "Play again" item and the two main windows'
// visibility only what differs from the state they show. If the state changed, the sleeping
// timers wake (SleepingTimers); a tick that changed nothing puts its timer to sleep. A rule that
// tells the player something calls the message hook (showMessage), which shows the controls
// first and then runs a modal message box: its event loop delivers further ticks, which run their
// own operations through runAndShow() before the outer operation resumes (see the contracts on
// Game in game.h). The windows' sizes and places follow the screens, not the state
// (windowsize.h).

#include "desktop/altchords.h"
#include "desktop/visiblefocus.h"
#include "rules/game.h"
#include "windows/sleepingtimers.h"

#include <QObject>
#include <memory>
#include <string>

class QTimer;

namespace canterly {

class AboutWindow;
class BetForm;
class HiddenWindowInputFilter;
class KeyOpenedWindows;
class RaceWindow;
class ScreenWatch;
class StateBinding;

// The program's windows, made and bound to the GameState (StateBinding), and their events, each
// of which runs one rules operation, after which the binding makes the controls equal to the
// state again; and how the windows follow the screens, the About window and the game's end.
class GameWindows final : public QObject
{
    Q_OBJECT

public:
    // Shows the betting window, with the race window's timer running. The race window, hidden
    // until a bet, is made when first needed (to be shown, or by raceWindow()), the same as one
    // made at the start: while hidden it has no native window, shows nothing to the player or
    // an assistive technology and takes no input, and its timer ticks the rules all along.
    // Made when needed, the game starts 1 to 4 ms sooner (about 35.2 against 37.3 ms, medians
    // of 21 starts) and holds about 830 kB less until the first bet (31.3 against 32.2 MB):
    // bench/RESULTS.md, "The race window: made at start or when first needed".
    // Closing either main window or choosing "Exit" emits ended(). The game starts from the
    // initial values unless others are given.
    explicit GameWindows(RandomSource& random, GameState values = {}, QObject* parent = nullptr);
    ~GameWindows() override;

    const Game& game() const { return m_game; }
    // Makes the race window if it is not made yet.
    RaceWindow& raceWindow();
    BetForm& betForm() const { return *m_betForm; }
    // Null until "About" is first chosen.
    AboutWindow* aboutWindow() const { return m_aboutWindow.get(); }

    // What the race window's and the betting window's timers run on each tick. A tick that
    // changed nothing stops its timer until the state changes (see SleepingTimers).
    void raceTimerTick();
    void betTimerTick();

Q_SIGNALS:
    void ended();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the race window and binds it; the state is not written into it yet.
    void makeRaceWindow();
    void connectRaceWindow();
    void connectBetForm();
    // Each event handler runs its rules operation through one of these: they write the state
    // into the controls afterwards and start the sleeping timers again if it changed. runAndShow()
    // tells whether it did; a tick that changed nothing puts its timer to sleep.
    template <typename Operation> bool runAndShow(Operation operation);
    template <typename Operation>
    void runTickAndShow(QTimer* timer, Operation operation, SleepingTimers::MayAct mayAct = {});
    // Writes the state into the controls, writing only what changed; makes the race window
    // first if the state shows it. Nothing once the game ended.
    void showState();
    // After the screens changed: every window fitted again to the screen it stands on.
    void fitToScreens();
    void showAbout();
    void showMessage(const std::string& text);
    void end();

    VisibleFocus m_visibleFocus; // before any window is shown
    AltChords m_altChords;       // no text box types an Alt chord's letter
    Game m_game;
    // The race window's, which runs from the start; the window takes it over when it is made.
    // Started, stopped and put to sleep only through this pointer, and started by the binding as
    // the race window comes up.
    QTimer* m_raceTimer;
    std::unique_ptr<RaceWindow> m_raceWindow; // null until first needed
    std::unique_ptr<BetForm> m_betForm;
    std::unique_ptr<AboutWindow> m_aboutWindow;
    std::unique_ptr<HiddenWindowInputFilter> m_hiddenWindowInput;
    std::unique_ptr<KeyOpenedWindows> m_keyOpenedWindows;
    std::unique_ptr<ScreenWatch> m_screenWatch;
    std::unique_ptr<StateBinding> m_binding; // with the narration
    SleepingTimers m_sleepingTimers;
    bool m_ending = false;
};

} // namespace canterly
