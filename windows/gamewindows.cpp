#include "windows/gamewindows.h"

#include "accessibility/accessibleinterfaces.h"
#include "desktop/hiddenwindowinputfilter.h"
#include "layout/windowsize.h"
#include "windows/aboutwindow.h"
#include "windows/betform.h"
#include "windows/messagebox.h"
#include "windows/racewindow.h"
#include "windows/spokenstate.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>

namespace canterly {
namespace {

QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

// Writes a value into its control, through write, when it differs from what the control shows.
template <typename Value, typename Write>
void writeIfChanged(Value& shown, const Value& wanted, Write write)
{
    if (shown == wanted)
        return;
    shown = wanted;
    write(wanted);
}

void showText(QLineEdit* box, const std::string& text)
{
    box->setText(toQString(text));
    box->setCursorPosition(0);
}

} // namespace

GameWindows::GameWindows(RandomSource& random, GameState values, QObject* parent)
    : QObject(parent),
      m_game(random, std::bind_front(&GameWindows::showMessage, this), std::move(values))
{
    // The betting and About windows are windows like the race window.
    installAccessibleInterfaces({&BetForm::staticMetaObject, &AboutWindow::staticMetaObject});
    // The race window's timer runs from the start, and starts before the betting window's: the
    // race window is the start-up window, though it is made only when first needed.
    m_raceTimer = RaceWindow::startRaceTimer(this);
    connect(m_raceTimer, &QTimer::timeout, this, &GameWindows::raceTimerTick);

    // Start-up shows the betting window.
    m_betForm = std::make_unique<BetForm>();
    connectBetForm();
    bindBetForm();
    const BetForm::Controls& bet = m_betForm->controls();
    m_spokenState = std::make_unique<SpokenState>(
        BettingControls{.horse1 = bet.win1, .horse2 = bet.win2, .stake = bet.bet},
        [this]() -> const GameState& { return m_game.state(); });
    m_hiddenWindowInput =
        std::make_unique<HiddenWindowInputFilter>(std::initializer_list<QWidget*>{m_betForm.get()});
    m_game.showBettingWindow();
    showState();
    m_screenWatch = std::make_unique<ScreenWatch>();
    connect(m_screenWatch.get(), &ScreenWatch::changed, this, &GameWindows::fitToScreens);
}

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
    bindRaceWindow();
    const RaceWindow::Controls& race = m_raceWindow->controls();
    m_spokenState->describeRaceWindow(
        {.score = race.Money, .horse1 = race.pHorse1, .horse2 = race.pHorse2});
    m_hiddenWindowInput->watch(m_raceWindow.get());
}

void GameWindows::bindBetForm()
{
    const BetForm::Controls& bet = m_betForm->controls();
    m_labels = {
        {&GameState::horse1odd, bet.horse1odd},
        {&GameState::horse2odd, bet.horse2odd},
        {&GameState::Choose, bet.Choose},
        {&GameState::OutOf, bet.OutOf},
    };
    m_textBoxes = {{&GameState::bet, bet.bet, &Game::setStake}};
    showFirstValues(0, 0);
    bindTextBoxes(0);
}

void GameWindows::bindRaceWindow()
{
    const RaceWindow::Controls& race = m_raceWindow->controls();
    const std::size_t firstLabel = m_labels.size();
    m_labels.insert(m_labels.end(), {
                                        {&GameState::Racing, race.Racing},
                                        {&GameState::Odds, race.Odds},
                                        {&GameState::Label4, race.Label4},
                                        {&GameState::Label5, race.Label5},
                                    });
    const std::size_t first = m_textBoxes.size();
    m_textBoxes.insert(m_textBoxes.end(), {
                                              {&GameState::Money, race.Money},
                                              {&GameState::Text1, race.Text1},
                                              {&GameState::Text2, race.Text2},
                                          });
    m_pictures = {{&GameState::pHorse1, 1}, {&GameState::pHorse2, 2}};
    showFirstValues(firstLabel, first);
    bindTextBoxes(first);
}

// The controls just bound show what m_shown holds for them: the layout gives them no text, and
// what the state says first is GameState's to say.
void GameWindows::showFirstValues(std::size_t firstLabel, std::size_t firstBox)
{
    for (std::size_t i = firstLabel; i < m_labels.size(); ++i)
        m_labels[i].label->setText(toQString(m_shown.*m_labels[i].value));
    for (std::size_t i = firstBox; i < m_textBoxes.size(); ++i)
        showText(m_textBoxes[i].box, m_shown.*m_textBoxes[i].value);
    if (m_raceWindow)
        for (const auto& [left, horse] : m_pictures)
            m_raceWindow->moveHorse(horse, m_shown.*left);
}

// What the player or an assistive technology writes into a box, not the binding itself, is the
// player's: the stake box's text is the stake, and a box that shows a value the player cannot
// change gets it back.
void GameWindows::bindTextBoxes(std::size_t first)
{
    for (std::size_t i = first; i < m_textBoxes.size(); ++i) {
        const TextBoxBinding binding = m_textBoxes[i];
        connect(binding.box, &QLineEdit::textChanged, this, [this, binding](const QString& text) {
            std::string written = text.toStdString();
            if (written == m_shown.*binding.value)
                return;
            m_shown.*binding.value = std::move(written);
            runAndShow([this, binding] {
                if (binding.edit)
                    (m_game.*binding.edit)(m_shown.*binding.value);
            });
        });
    }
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
    connect(window->playAgainAction(), &QAction::triggered, this,
            [this] { runAndShow([this] { m_game.playAgain(); }); });
    connect(window->aboutAction(), &QAction::triggered, this, &GameWindows::showAbout);
    connect(window->exitAction(), &QAction::triggered, this, &GameWindows::end);
    window->installEventFilter(this);
}

void GameWindows::connectBetForm()
{
    BetForm* form = m_betForm.get();
    connect(form->timer(), &QTimer::timeout, this, &GameWindows::betTimerTick);
    // Whatever ticks a box is the player's: a click, a key, or an assistive technology's action,
    // which clicks it from the event loop. What the binding writes itself, the state it already
    // shows, is not. (The stake box is bound with the other text boxes.)
    for (int horse : {1, 2}) {
        QCheckBox* box = form->horseBox(horse);
        connect(box, &QCheckBox::toggled, this, [this, horse](bool ticked) {
            bool& shown = horse == 1 ? m_shown.win1 : m_shown.win2;
            if (ticked == shown)
                return;
            // If the rules do not take the tick, showState() puts the box back.
            shown = ticked;
            runAndShow([this, horse, ticked] { m_game.placeBet(horse, ticked); });
        });
    }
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
    const GameState& state = m_game.state();
    if (!m_raceWindow && state.raceWindowShown)
        makeRaceWindow(); // to be shown
    // Until it is made, the race window has no bindings, and what m_shown holds for it stays
    // what it is bound showing.
    RaceWindow* race = m_raceWindow.get();
    BetForm& bet = *m_betForm;

    for (const auto& [value, label] : m_labels)
        writeIfChanged(m_shown.*value, state.*value,
                       [label](const std::string& text) { label->setText(toQString(text)); });
    for (const auto& [value, box, edit] : m_textBoxes)
        writeIfChanged(m_shown.*value, state.*value,
                       [box](const std::string& text) { showText(box, text); });
    for (const auto& [left, horse] : m_pictures)
        writeIfChanged(m_shown.*left, state.*left,
                       [race, horse](float position) { race->moveHorse(horse, position); });
    if (race)
        writeIfChanged(m_shown.playAgainAvailable, state.playAgainAvailable,
                       [race](bool enabled) { race->playAgainAction()->setEnabled(enabled); });
    writeIfChanged(m_shown.win1, state.win1,
                   [&bet](bool ticked) { bet.horseBox(1)->setChecked(ticked); });
    writeIfChanged(m_shown.win2, state.win2,
                   [&bet](bool ticked) { bet.horseBox(2)->setChecked(ticked); });
    // Before a window comes up, so that what a screen reader says first is up to date.
    m_spokenState->show(state);

    // The window that comes up takes the keyboard, as the player's next move is there.
    const auto showRace = [this, race](bool shown) {
        race->setVisible(shown);
        if (shown) {
            race->activateWindow();
            // The race's first tick comes one full interval after the bet, not at whatever
            // moment of the running interval the bet fell, so every race lasts its ticks.
            m_raceTimer->start();
        }
    };
    const auto showBetForm = [&bet, &state](bool shown) {
        if (shown) // a fresh stake box: rewriting its text drops the undo history of earlier races
            showText(bet.controls().bet, state.bet);
        bet.setVisible(shown);
        if (shown)
            bet.activateWindow();
    };
    // Show before hiding, so that one of the two main windows is always on screen.
    if (state.raceWindowShown) {
        writeIfChanged(m_shown.raceWindowShown, state.raceWindowShown, showRace);
        writeIfChanged(m_shown.bettingWindowShown, state.bettingWindowShown, showBetForm);
    } else {
        writeIfChanged(m_shown.bettingWindowShown, state.bettingWindowShown, showBetForm);
        if (race) // one that is not made yet is hidden
            writeIfChanged(m_shown.raceWindowShown, state.raceWindowShown, showRace);
    }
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
    showMessageBox(parent, toQString(text),
                   overRace ? raceWindow().exitAction() : m_betForm->exitAction());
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
