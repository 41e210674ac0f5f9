#pragma once

#include "rules/gamestate.h"

#include <QObject>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QTimer;

namespace canterly {

class BetForm;
class Game;
class RaceWindow;
class SpokenState;

// The binding between the windows' controls and GameState: makes the controls, the "Play again"
// item and the two main windows' visibility equal to the state, writing only what differs from
// m_shown, the state they show, and hands the state to the narration (SpokenState). It reads the
// rules and runs none of their operations: what the player changes in a bound control goes to
// its owner, which runs the rules operation for it. What the binding writes itself is not taken
// for the player's input on its way back.
class StateBinding final : public QObject
{
public:
    // What the player changed in a bound control: by a click, a key, or an assistive
    // technology's action. The binding has taken it as what the control shows, so showing the
    // state afterwards puts back what the rules did not take.
    struct PlayerEdits
    {
        std::function<void(int horse, bool ticked)> horseBoxTicked;
        std::function<void(const std::string& stake)> stakeEdited;
        // A box that shows a value the player cannot change: showing the state gives it back.
        std::function<void()> shownValueEdited;
    };

    // Binds the betting window, its controls showing GameState's defaults, and starts the
    // narration. The race timer is started again as the race window comes up.
    StateBinding(const Game& game, BetForm& bet, QTimer& raceTimer, PlayerEdits edits);
    ~StateBinding() override;

    // Binds the race window once it is made and gives the narration its controls; it shows
    // the initial values until the next showState() writes what the state has changed since.
    void bindRaceWindow(RaceWindow& race);
    // Makes the controls and the windows' visibility equal to the state, writing only what
    // changed. Until the race window is bound, what m_shown holds for it stays what it is bound
    // showing, and it counts as hidden.
    void showState();

private:
    // A text or a horse's place in GameState (the aliases keep one spelling that every
    // clang-format version writes alike).
    using TextValue = std::string GameState::*;
    using PlaceValue = float GameState::*;

    struct LabelBinding
    {
        TextValue value;
        QLabel* label;
    };
    struct TextBoxBinding
    {
        TextValue value;
        QLineEdit* box;
        // What the player's edit is handed to.
        std::function<void(const std::string&)> edited;
    };
    struct PictureBinding
    {
        PlaceValue left;
        int horse;
    };

    void bindBetForm();
    void bindHorseBoxes();
    void bindTextBoxes(std::size_t first);
    void showFirstValues(std::size_t firstLabel, std::size_t firstBox);

    const Game& m_game;
    BetForm& m_bet;
    RaceWindow* m_race = nullptr; // null until bound
    QTimer& m_raceTimer;
    PlayerEdits m_edits;
    std::unique_ptr<SpokenState> m_spokenState; // the accessible descriptions
    GameState m_shown; // what the controls show now, GameState's defaults as they are bound
    std::vector<LabelBinding> m_labels;
    std::vector<TextBoxBinding> m_textBoxes;
    std::vector<PictureBinding> m_pictures;
};

} // namespace canterly
