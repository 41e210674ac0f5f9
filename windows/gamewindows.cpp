#include "windows/gamewindows.h"

#include "accessibility/accessibleinterfaces.h"
#include "desktop/hiddenwindowinputfilter.h"
#include "desktop/keyopenedwindows.h"
#include "layout/windowsize.h"
#include "windows/aboutwindow.h"
#include "windows/betform.h"
#include "windows/messagebox.h"
#include "windows/racewindow.h"
#include "windows/statebinding.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <functional>

namespace canterly {

GameWindows::GameWindows(RandomSource& random, GameState values, QObject* parent)
    : QObject(parent),
      m_game(random, std::bind_front(&GameWindows::showMessage, this), std::move(values))
{
    installAccessibleInterfaces({&RaceWindow::staticMetaObject, &BetForm::staticMetaObject,
                                 &AboutWindow::staticMetaObject});
    // The race window's timer runs from the start, and starts before the betting window's: the
    // race window is the start-up window, though it is made only when first needed.
    m_raceTimer = RaceWindow::startRaceTimer(this);
    connect(m_raceTimer, &QTimer::timeout, this, &GameWindows::raceTimerTick);

    // Start-up shows the betting window.
    m_betForm = std::make_unique<BetForm>();
    connectBetForm();
    // The player's changes of the bound controls, each the one rules operation for it.
    m_binding = std::make_unique<StateBinding>(
        m_game, *m_betForm, *m_raceTimer,
        StateBinding::PlayerEdits{
            .horseBoxTicked =
                [this](int horse, bool ticked) {
                    runAndShow([this, horse, ticked] { m_game.placeBet(horse, ticked); });
                },
            .stakeEdited =
                [this](const std::string& stake) {
                    runAndShow([this, stake] { m_game.setStake(stake); });
                },
            .shownValueEdited = [this] { runAndShow([] {}); },
        });
    m_hiddenWindowInput =
        std::make_unique<HiddenWindowInputFilter>(std::initializer_list<QWidget*>{m_betForm.get()});
    // After the hidden windows' filter, so that it sees every key's release first.
    m_keyOpenedWindows = std::make_unique<KeyOpenedWindows>();
    m_game.showBettingWindow();
    showState();
    m_screenWatch = std::make_unique<ScreenWatch>();
    connect(m_screenWatch.get(), &ScreenWatch::changed, this, &GameWindows::fitToScreens);
}

// Defaulted here, where the window classes are complete, as unique_ptr needs in order to delete
// them.
GameWindows::~GameWindows() = default;

RaceWindow& GameWindows::raceWindow()
{
    if (!m_raceWindow) {
        makeRaceWindow();
        showState();
    }
    return *m_raceWindow;
}

// Fitted to the screen now, as the refit for the desktop's frame when it first shows would have
// fitted one made at the start. It is bound showing the initial values: the next showState()
// writes what the ticks so far have changed.
void GameWindows::makeRaceWindow()
{
    m_raceWindow = std::make_unique<RaceWindow>(*m_raceTimer);
    connectRaceWindow();
    m_binding->bindRaceWindow(*m_raceWindow);
    m_hiddenWindowInput->watch(m_raceWindow.get());
}

template <typename Operation> bool GameWindows::runAndShow(Operation operation)
{
    const GameState before = m_game.state();
    operation();
    showState();
    const bool changed = m_game.state() != before;
    if (changed && !m_ending)
        m_sleepingTimers.wake();
    return changed;
}

// A tick may open a message (the settlement's), and ticks of either timer run while it is open:
// each of those nested ticks decides for itself, on the state it found, and the outer tick
// wakes them if it changes the state afterwards.
template <typename Operation>
void GameWindows::runTickAndShow(QTimer* timer, Operation operation, SleepingTimers::MayAct mayAct)
{
    // Not when the game ended meanwhile, nor when the timer was stopped by its owner or the
    // tick called without it.
    if (!runAndShow(operation) && !m_ending && timer->isActive())
        m_sleepingTimers.sleep(timer, std::move(mayAct));
}

void GameWindows::connectRaceWindow()
{
    RaceWindow* window = m_raceWindow.get();
    // The rules decide whether the input is taken, in whatever phase and by whatever path
    // (a key, a click, an assistive technology's action) it arrives.
    connect(window, &RaceWindow::scoreClicked, this,
            [this] { runAndShow([this] { m_game.scoreBoxPenalty(); }); });
    // The two items that open a window open it once the key that chose them is up.
    connect(window->playAgainAction(), &QAction::triggered, this, [this] {
        m_keyOpenedWindows->open([this] { runAndShow([this] { m_game.playAgain(); }); });
    });
    connect(window->aboutAction(), &QAction::triggered, this,
            [this] { m_keyOpenedWindows->open([this] { showAbout(); }); });
    connect(window->exitAction(), &QAction::triggered, this, &GameWindows::end);
    for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
        m_keyOpenedWindows->watch(menu);
    window->installEventFilter(this);
}

void GameWindows::connectBetForm()
{
    BetForm* form = m_betForm.get();
    connect(form->timer(), &QTimer::timeout, this, &GameWindows::betTimerTick);
    // (The horse boxes and the stake box are bound: see StateBinding::PlayerEdits.)
    connect(form->exitAction(), &QAction::triggered, this, &GameWindows::end);
    form->installEventFilter(this);
}

void GameWindows::raceTimerTick()
{
    runTickAndShow(m_raceTimer, [this] { m_game.raceTick(); });
}

void GameWindows::betTimerTick()
{
    // While no odds are due (a race runs, or they are drawn), the 1 ms timer sleeps through the
    // race's changes instead of waking for a tick that would draw nothing.
    runTickAndShow(
        m_betForm->timer(), [this] { m_game.drawOdds(); }, [this] { return m_game.oddsDue(); });
}

void GameWindows::showState()
{
    if (m_ending)
        return;
    if (!m_raceWindow && m_game.state().raceWindowShown)
        makeRaceWindow(); // to be shown
    m_binding->showState();
}

void GameWindows::fitToScreens()
{
    if (m_ending)
        return;
    if (m_raceWindow) // one made later is fitted to the screens as they are then
        m_raceWindow->fitToScreen();
    m_betForm->fitToScreen();
    if (m_aboutWindow)
        m_aboutWindow->fitToScreen();
}

void GameWindows::showAbout()
{
    if (m_ending)
        return;
    if (!m_aboutWindow) {
        m_aboutWindow = std::make_unique<AboutWindow>();
        m_hiddenWindowInput->watch(m_aboutWindow.get());
        m_aboutWindow->installEventFilter(this);
        connect(m_aboutWindow->exitAction(), &QAction::triggered, this, &GameWindows::end);
    }
    if (m_aboutWindow->isVisible())
        return; // showing it again changes nothing
    m_aboutWindow->show();
    m_aboutWindow->activateWindow();
}

void GameWindows::showMessage(const std::string& text)
{
    // The controls show what the rule has done so far, a refused tick undone, while the message
    // is up.
    showState();
    const bool overRace = m_game.state().raceWindowShown;
    QWidget* parent =
        overRace ? static_cast<QWidget*>(&raceWindow()) : static_cast<QWidget*>(m_betForm.get());
    // The window under the box comes back once the key that dismissed the box is up, as a
    // window that a key opens does.
    showMessageBox(
        parent, QString::fromStdString(text),
        overRace ? raceWindow().exitAction() : m_betForm->exitAction(),
        [this](std::function<void()> close) { m_keyOpenedWindows->open(std::move(close)); });
}

// Closing either main window with its frame's close control ends the game, as "Exit" does.
// When the About window hides (Done, its close control), the main window on screen takes the
// keyboard back, as after a message box: with no window manager nothing else would give it.
bool GameWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && !event->spontaneous() && !m_ending &&
        watched == m_aboutWindow.get()) {
        if (m_raceWindow && m_raceWindow->isVisible())
            m_raceWindow->activateWindow();
        else if (m_betForm->isVisible())
            m_betForm->activateWindow();
    }
    if (event->type() == QEvent::Close &&
        (watched == m_raceWindow.get() || watched == m_betForm.get())) {
        event->ignore(); // the windows stay as they are until end() hides them all
        end();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void GameWindows::end()
{
    if (m_ending)
        return;
    m_ending = true;
    m_sleepingTimers.forget();
    m_raceTimer->stop();
    m_betForm->timer()->stop();
    if (m_aboutWindow)
        m_aboutWindow->hide();
    m_betForm->hide();
    if (m_raceWindow)
        m_raceWindow->hide();
    Q_EMIT ended();
}

} // namespace canterly
