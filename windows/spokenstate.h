#pragma once

#include "accessibility/announcer.h"
#include "rules/gamestate.h"

#include <QAccessible>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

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

// What a screen reader says beyond the controls' own texts, as the text of a hidden label that
// labels the control, which Orca says when it takes the focus (a window's first announcement
// included) and shows on the braille line. Orca 43 says the label alone when every word of the
// control's name is in it, and the label then the name otherwise; Orca 48 says both unless they
// are nearly the same text. So a label holds the name in full or not at all:
//   * a horse's box: its caption and the odds drawn for that horse;
//   * the stake box: the score, which the stake may not exceed, before its caption;
//   * the race window's controls that take the focus: while a race runs, that it has started,
//     the stake and the horse bet on and the odds, before the control's name; nothing once it
//     is over.
// And what it announces wherever the focus is, as a notification, which its text labels: the
// leader and the quarter of the track it has passed, when the start has been heard, the result
// is not near and no message is over the race; and the new score, once the window it changed
// under has the keyboard again, unless the focus is on the score box, which says it itself.
// Orca queues a notification behind what it is saying, and breaks off for nothing but keys,
// clicks and focus changes (Orca 48) or a window's deactivation (Orca 43, which the window that a
// message box opens over tells it of: see accessibility/accessibleinterfaces.h): that sets the
// reports' timing.
// Nothing is written while no assistive technology is active; when one becomes active, the
// labels are written from the state then.
class SpokenState final : public QAccessible::ActivationObserver
{
public:
    using CurrentState = std::function<const GameState&()>;

    SpokenState(const BettingControls& bet, CurrentState currentState);
    ~SpokenState() override;
    SpokenState(const SpokenState&) = delete;
    SpokenState& operator=(const SpokenState&) = delete;

    // The race window's controls, once the window is made: they get the labels that the
    // state has now.
    void describeRaceWindow(const RaceControls& race);
    // After the state was written into the controls: writes the labels that changed.
    void show(const GameState& state);

    // The texts themselves, for the state given, and the report as it stands.
    // The labels that the horse and stake boxes are said and shown in braille with.
    static QString horseBoxLabel(const QString& caption, const std::string& odds);
    static QString stakeBoxLabel(const std::string& score);
    static QString scoreDescription(const std::string& score);
    static QString raceStartReport(const GameState& state);
    static QString leaderReport(int horse, int quarter); // quarter: 1 to 3
    const QString& raceReport() const { return m_report; }

    // Race ticks of 100 ms. The start's report, said with the window and the score box, takes
    // six seconds at a normal speech rate, and a leader's report a second and a half: the
    // leader is reported, with the quarter of the track it has passed, once the start has been
    // heard, a report apart, and while the race has long enough to run for the report to end
    // before the result. A short race has no report of the leader.
    static constexpr int ticksBeforeTheFirstReport = 65;
    static constexpr int ticksBetweenReports = 25;
    static constexpr int ticksClearOfTheResult = 16;

private:
    void accessibilityActiveChanged(bool active) override;
    // Brings the report up to date; tells whether it now reports the leader.
    bool updateReport(const GameState& state);
    void announce(const QString& text);
    void hideAnnouncement();
    void describeRaceControls(const GameState& state);
    // The new score: at once while the race window is without the keyboard (its result's
    // message just gone), else after the events of now; once no message is up.
    void announceScore(const QString& text);
    void announcePendingScore();
    void raceWindowLeft();

    BettingControls m_bet;
    RaceControls m_race{}; // none until the race window is made
    CurrentState m_currentState;
    bool m_active;            // whether an assistive technology is active, as Qt last told
    bool m_described = false; // whether the labels follow the state (an AT was active)
    GameState m_seen;         // the state that the labels were last brought up to date with
    QString m_report;
    std::optional<Announcer> m_announcer; // once the race window is made
    QString m_pendingScore;               // to announce once no message is up
    QPointer<QObject> m_activationWatch;
    int m_reportedQuarter = 0;
    int m_movesSinceReport = 0;
    bool m_reportedLeader = false; // in this race
};

} // namespace canterly
