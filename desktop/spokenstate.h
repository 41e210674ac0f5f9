#pragma once

#include "gamestate.h"

#include <QAccessible>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace canterly {

// The betting window's controls that the narration describes.
struct BettingControls
{
    QWidget* horse1; // the boxes that place the bet on horse 1 and 2
    QWidget* horse2;
    QWidget* stake;
};

// The race window's controls that take the focus, which tell the race report; the announcer
// goes beside the score box.
struct RaceControls
{
    QWidget* score;
    QWidget* horse1; // the horses' pictures
    QWidget* horse2;
};

// What a screen reader says beyond the controls' own texts, as accessible descriptions, which
// Orca speaks with a control when it takes the focus (a window's first announcement included):
//   * a horse's box: the odds drawn for that horse;
//   * the stake box: the score, which the stake may not exceed;
//   * the race window's controls that take the focus: the race report, which says that a race
//     has started, the horse bet on and the odds; while it runs, the leader and the quarter of
//     the track it has passed, a few times a race, which is also announced wherever the focus
//     is; and the score whenever it changes.
// Nothing is written while no assistive technology is active; when one becomes active, the
// descriptions are written from the state then.
class SpokenState final : public QAccessible::ActivationObserver
{
public:
    using CurrentState = std::function<const GameState&()>;

    SpokenState(const BettingControls& bet, CurrentState currentState);
    ~SpokenState() override;
    SpokenState(const SpokenState&) = delete;
    SpokenState& operator=(const SpokenState&) = delete;

    // The race window's controls, once the window is made: they get the descriptions that the
    // state has now.
    void describeRaceWindow(const RaceControls& race);
    // After the state was written into the controls: writes the descriptions that changed.
    void show(const GameState& state);

    // The texts themselves, for the state given, and the report as it stands.
    static QString oddsDescription(const std::string& odds);
    static QString scoreDescription(const std::string& score);
    static QString raceStartReport(const GameState& state);
    static QString leaderReport(int horse, int quarter); // quarter: 1 to 3
    const QString& raceReport() const { return m_report; }

    // Race ticks between two reports (the start's included) of the leader: three seconds, and
    // one in the last four ticks of the race, so that every race has a report while it runs.
    static constexpr int ticksBetweenReports = 30;
    static constexpr int ticksNearTheEnd = 4;
    static constexpr int ticksBetweenReportsNearTheEnd = 10;

private:
    void accessibilityActiveChanged(bool active) override;
    // Brings the report up to date; tells whether it now reports the leader.
    bool updateReport(const GameState& state);
    void announce(const QString& text);
    void describeRaceControls();

    BettingControls m_bet;
    RaceControls m_race{}; // none until the race window is made
    CurrentState m_currentState;
    bool m_active;            // whether an assistive technology is active, as Qt last told
    bool m_described = false; // whether the descriptions follow the state (an AT was active)
    GameState m_seen;         // the state that the descriptions were last brought up to date with
    QString m_report;
    QPointer<QWidget> m_announcer;
    int m_reportedQuarter = 0;
    int m_movesSinceReport = 0;
};

} // namespace canterly
