#include "windows/statebinding.h"

#include "rules/game.h"
#include "windows/betform.h"
#include "windows/racewindow.h"
#include "windows/spokenstate.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <utility>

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

StateBinding::StateBinding(const Game& game, BetForm& bet, QTimer& raceTimer, PlayerEdits edits)
    : m_game(game), m_bet(bet), m_raceTimer(raceTimer), m_edits(std::move(edits))
{
    bindBetForm();
    bindHorseBoxes();
    const BetForm::Controls& controls = m_bet.controls();
    m_spokenState = std::make_unique<SpokenState>(
        BettingControls{.horse1 = controls.win1, .horse2 = controls.win2, .stake = controls.bet},
        [this]() -> const GameState& { return m_game.state(); });
}

StateBinding::~StateBinding() = default;

void StateBinding::bindBetForm()
{
    const BetForm::Controls& bet = m_bet.controls();
    m_labels = {
        {&GameState::horse1odd, bet.horse1odd},
        {&GameState::horse2odd, bet.horse2odd},
        {&GameState::Choose, bet.Choose},
        {&GameState::OutOf, bet.OutOf},
    };
    m_textBoxes = {{&GameState::bet, bet.bet, m_edits.stakeEdited}};
    showFirstValues(0, 0);
    bindTextBoxes(0);
}

void StateBinding::bindRaceWindow(RaceWindow& race)
{
    m_race = &race;
    const RaceWindow::Controls& controls = race.controls();
    const auto shownValueEdited = [this](const std::string&) { m_edits.shownValueEdited(); };
    const std::size_t firstLabel = m_labels.size();
    m_labels.insert(m_labels.end(), {
                                        {&GameState::Racing, controls.Racing},
                                        {&GameState::Odds, controls.Odds},
                                        {&GameState::Label4, controls.Label4},
                                        {&GameState::Label5, controls.Label5},
                                    });
    const std::size_t first = m_textBoxes.size();
    m_textBoxes.insert(m_textBoxes.end(), {
                                              {&GameState::Money, controls.Money, shownValueEdited},
                                              {&GameState::Text1, controls.Text1, shownValueEdited},
                                              {&GameState::Text2, controls.Text2, shownValueEdited},
                                          });
    m_pictures = {{&GameState::pHorse1, 1}, {&GameState::pHorse2, 2}};
    showFirstValues(firstLabel, first);
    bindTextBoxes(first);
    m_spokenState->describeRaceWindow(
        {.score = controls.Money, .horse1 = controls.pHorse1, .horse2 = controls.pHorse2});
}

// The controls just bound show what m_shown holds for them: the layout gives them no text, and
// what the state says first is GameState's to say.
void StateBinding::showFirstValues(std::size_t firstLabel, std::size_t firstBox)
{
    for (std::size_t i = firstLabel; i < m_labels.size(); ++i)
        m_labels[i].label->setText(toQString(m_shown.*m_labels[i].value));
    for (std::size_t i = firstBox; i < m_textBoxes.size(); ++i)
        showText(m_textBoxes[i].box, m_shown.*m_textBoxes[i].value);
    if (m_race)
        for (const auto& [left, horse] : m_pictures)
            m_race->moveHorse(horse, m_shown.*left);
}

// What the player or an assistive technology writes into a box, not the binding itself, is the
// player's: the stake box's text is the stake, and a box that shows a value the player cannot
// change gets it back.
void StateBinding::bindTextBoxes(std::size_t first)
{
    for (std::size_t i = first; i < m_textBoxes.size(); ++i) {
        const TextBoxBinding& binding = m_textBoxes[i];
        connect(binding.box, &QLineEdit::textChanged, this,
                [this, value = binding.value, edited = binding.edited](const QString& text) {
                    std::string written = text.toStdString();
                    if (written == m_shown.*value)
                        return;
                    m_shown.*value = std::move(written);
                    edited(m_shown.*value);
                });
    }
}

// Whatever ticks a box is the player's: a click, a key, or an assistive technology's action,
// which clicks it from the event loop. What the binding writes itself, the state it already
// shows, is not.
void StateBinding::bindHorseBoxes()
{
    for (int horse : {1, 2}) {
        connect(m_bet.horseBox(horse), &QCheckBox::toggled, this, [this, horse](bool ticked) {
            bool& shown = horse == 1 ? m_shown.win1 : m_shown.win2;
            if (ticked == shown)
                return;
            // If the rules do not take the tick, showState() puts the box back.
            shown = ticked;
            m_edits.horseBoxTicked(horse, ticked);
        });
    }
}

void StateBinding::showState()
{
    const GameState& state = m_game.state();
    RaceWindow* race = m_race;
    BetForm& bet = m_bet;

    for (const auto& [value, label] : m_labels)
        writeIfChanged(m_shown.*value, state.*value,
                       [label](const std::string& text) { label->setText(toQString(text)); });
    for (const auto& [value, box, edited] : m_textBoxes)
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
            m_raceTimer.start();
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
        if (race) // one that is not bound yet is hidden
            writeIfChanged(m_shown.raceWindowShown, state.raceWindowShown, showRace);
    }
}

} // namespace canterly
