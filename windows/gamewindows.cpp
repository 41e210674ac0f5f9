/*
 * Joins the game's rules to its windows. Timers and the player's actions call into m_game, which
 * changes its state, and showState() then carries the differences to the controls. m_shown
 * remembers what the controls show, so it must change whenever a control does, by the player's
 * hand or by the program's. The windows' closing and the Exit action all lead to end(), after
 * which showState() does nothing.
 */
#include "gamewindows.h"

#include "aboutwindow.h"
#include "betform.h"
#include "racewindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace canterly {
namespace {

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// Writes a value into its control when it differs from what the control shows.
template <typename Value, typename Write>
void update(Value& shown, const Value& wanted, Write write)
{
    // The betting timer ticks every millisecond, so unchanged controls must not be written again.
    if (shown == wanted)
        return;
    shown = wanted;
    write(wanted);
}

} // namespace

GameWindows::GameWindows(RandomSource& random, QObject* parent)
    : QObject(parent),
      m_game(random, [this](const std::string& text) { showMessage(text); }),
      m_twips(Twips::fittingApplicationFont()), m_shown(m_game.state())
{
    // m_shown was copied from the state above, so showState() writes only what changes from here
    // on. Both windows must exist before its first call, and before the game sends a message,
    // since both paths use them.
    m_raceWindow = std::make_unique<RaceWindow>(m_twips);
    connectRaceWindow();

    // The race window's creation: the betting window is created and shown.
    m_betForm = std::make_unique<BetForm>(m_twips);
    connectBetForm();
    // Set after that copy, so that a form not yet marked as shown counts as a change and comes up.
    m_game.state().BetFormShown = true;
    showState();
}

// Defaulted here, where the window classes are complete, as unique_ptr needs in order to delete
// them.
GameWindows::~GameWindows() = default;

void GameWindows::connectRaceWindow()
{
    RaceWindow* window = m_raceWindow.get();
    connect(window->timer(), &QTimer::timeout, this, &GameWindows::raceTimerTick);
    connect(window, &RaceWindow::scoreClicked, this, [this] {
        m_game.scoreBoxPenalty();
        showState();
    });
    connect(window->playAgainAction(), &QAction::triggered, this, [this] {
        m_game.playAgain();
        showState();
    });
    connect(window->aboutAction(), &QAction::triggered, this, &GameWindows::showAbout);
    connect(window->exitAction(), &QAction::triggered, this, &GameWindows::end);
    connect(window, &RaceWindow::closeRequested, this, &GameWindows::end);
}

void GameWindows::connectBetForm()
{
    BetForm* form = m_betForm.get();
    connect(form->timer(), &QTimer::timeout, this, &GameWindows::betTimerTick);
    for (int horse : {1, 2}) {
        // clicked comes from the player only, not from setChecked(), so showState() cannot place a
        // bet by changing a box. The tick goes into m_shown too, because the box already shows it:
        // if placeBet() turns true back to false, the two differ and the box is unticked. Had
        // m_shown stayed false, the tick would remain on screen.
        QCheckBox* box = form->horseBox(horse);
        connect(box, &QCheckBox::clicked, this, [this, horse](bool ticked) {
            (horse == 1 ? m_game.state().win1 : m_game.state().win2) = ticked;
            (horse == 1 ? m_shown.win1 : m_shown.win2) = ticked;
            m_game.placeBet(horse);
            showState();
        });
    }
    // textEdited is likewise silent on setText(). Setting both copies keeps the next showState()
    // from rewriting the box and throwing the cursor to its start while the player types.
    connect(form->stakeBox(), &QLineEdit::textEdited, this, [this](const QString& text) {
        m_game.state().bet = m_shown.bet = text.toStdString();
    });
    connect(form, &BetForm::closeRequested, this, &GameWindows::end);
}

void GameWindows::raceTimerTick()
{
    m_game.raceTick();
    showState();
}

void GameWindows::betTimerTick()
{
    m_game.drawOdds();
    showState();
}

void GameWindows::showState()
{
    // After end() the state may still say that a window is shown; going on could bring it back.
    if (m_ending)
        return;
    const GameState& state = m_game.state();
    RaceWindow& race = *m_raceWindow;
    BetForm& bet = *m_betForm;

    const auto setLabel = [](QLabel* label) { return [label](const std::string& v) { label->setText(qt(v)); }; };
    const auto setBox = [](QLineEdit* box) {
        return [box](const std::string& v) {
            box->setText(qt(v));
            box->setCursorPosition(0);
        };
    };
    // The game counts in twips from the left. The fraction is cut off before the conversion to
    // pixels, so 250.9 is placed as 250, and the height stays as the layout set it.
    const auto setPosition = [](QLabel* picture, const Twips& twips) {
        return [picture, &twips](float left) {
            picture->move(twips.pixels(static_cast<int>(left)), picture->y());
        };
    };

    update(m_shown.Money, state.Money, setBox(race.textBox("Money")));
    update(m_shown.Racing, state.Racing, setLabel(race.label("Racing")));
    update(m_shown.Odds, state.Odds, setLabel(race.label("Odds")));
    update(m_shown.Label4, state.Label4, setLabel(race.label("Label4")));
    update(m_shown.Label5, state.Label5, setLabel(race.label("Label5")));
    update(m_shown.Text1, state.Text1, setBox(race.textBox("Text1")));
    update(m_shown.Text2, state.Text2, setBox(race.textBox("Text2")));
    update(m_shown.pHorse1, state.pHorse1, setPosition(race.horse(1), m_twips));
    update(m_shown.pHorse2, state.pHorse2, setPosition(race.horse(2), m_twips));
    update(m_shown.mnuFilePagain, state.mnuFilePagain,
           [&race](bool enabled) { race.playAgainAction()->setEnabled(enabled); });

    update(m_shown.bet, state.bet, setBox(bet.stakeBox()));
    update(m_shown.horse1odd, state.horse1odd, setLabel(bet.label("horse1odd")));
    update(m_shown.horse2odd, state.horse2odd, setLabel(bet.label("horse2odd")));
    update(m_shown.Choose, state.Choose, setLabel(bet.label("Choose")));
    update(m_shown.OutOf, state.OutOf, setLabel(bet.label("OutOf")));
    update(m_shown.win1, state.win1, [&bet](bool ticked) { bet.horseBox(1)->setChecked(ticked); });
    update(m_shown.win2, state.win2, [&bet](bool ticked) { bet.horseBox(2)->setChecked(ticked); });

    // Show before hiding, so that one of the two main windows is always on screen; the window
    // that comes up takes the keyboard, as the player's next move is there.
    update(m_shown.CanterlyShown, state.CanterlyShown, [&race](bool shown) {
        // Only showing is handled here; hiding waits until the betting window has been dealt with.
        if (shown) {
            race.show();
            race.activateWindow();
        }
    });
    update(m_shown.BetFormShown, state.BetFormShown, [&bet](bool shown) {
        bet.setVisible(shown);
        if (shown)
            bet.activateWindow();
    });
    // When the betting window takes over, it is already up by now. In the other direction, the
    // race window was shown before the betting window was hidden.
    if (!state.CanterlyShown && race.isVisible())
        race.hide();
}

void GameWindows::showAbout()
{
    // Built at the first request and then kept, so that asking again shows the same window.
    if (!m_aboutWindow)
        m_aboutWindow = std::make_unique<AboutWindow>(m_twips);
    m_aboutWindow->show();
}

void GameWindows::showMessage(const std::string& text)
{
    // Goes by the game's state rather than by what is visible, as a message may come in the middle
    // of a move, before showState() has switched the windows.
    QWidget* parent = m_game.state().CanterlyShown ? static_cast<QWidget*>(m_raceWindow.get())
                                                   : static_cast<QWidget*>(m_betForm.get());
    showMessageBox(parent, qt(text));
}

void GameWindows::end()
{
    if (m_ending)
        return;
    // Set before anything is stopped or hidden, so that a repeated call returns at once and
    // ended() is sent a single time.
    m_ending = true;
    m_raceWindow->timer()->stop();
    m_betForm->timer()->stop();
    if (m_aboutWindow)
        m_aboutWindow->hide();
    m_betForm->hide();
    m_raceWindow->hide();
    Q_EMIT ended();
}

} // namespace canterly
