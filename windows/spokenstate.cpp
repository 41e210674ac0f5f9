#include "windows/spokenstate.h"

#include "accessibility/spokenlabel.h"
#include "rules/game.h"
#include "rules/numbertext.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace canterly {
namespace {

// Odds "8" and "3" with the first chosen: "8 to 3".
QString oddsPhrase(const std::string& chosen, const std::string& other)
{
    return QStringLiteral("%1 to %2")
        .arg(QString::fromStdString(chosen), QString::fromStdString(other));
}

// Calls back when the window watched becomes the active window, and when it stops being it.
class ActivationWatch final : public QObject
{
public:
    ActivationWatch(QWidget* window, std::function<void()> activated,
                    std::function<void()> deactivated)
        : QObject(window), m_activated(std::move(activated)), m_deactivated(std::move(deactivated))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            m_activated();
        else if (event->type() == QEvent::WindowDeactivate)
            m_deactivated();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_activated;
    std::function<void()> m_deactivated;
};

} // namespace

SpokenState::SpokenState(const BettingControls& bet, CurrentState currentState)
    : m_bet(bet), m_currentState(std::move(currentState)), m_active(QAccessible::isActive())
{
    presentSpokenLabels();
    QAccessible::installActivationObserver(this);
}

SpokenState::~SpokenState()
{
    QAccessible::removeActivationObserver(this);
    // The watch lives in the race window, which may outlive this; its calls come back here.
    delete m_activationWatch;
}

void SpokenState::accessibilityActiveChanged(bool active)
{
    m_active = active;
    if (active)
        show(m_currentState());
}

QString SpokenState::horseBoxLabel(const QString& caption, const std::string& odds)
{
    if (odds.empty())
        return {};
    return QStringLiteral("%1, odds %2").arg(caption, QString::fromStdString(odds));
}

QString SpokenState::stakeBoxLabel(const std::string& score)
{
    return scoreDescription(score) + QLatin1Char('.');
}

QString SpokenState::scoreDescription(const std::string& score)
{
    return QStringLiteral("Your score: %1").arg(QString::fromStdString(score));
}

QString SpokenState::raceStartReport(const GameState& state)
{
    const bool onHorse1 = horseBetOn(state) == 1;
    const std::string& chosen = onHorse1 ? state.horse1odd : state.horse2odd;
    const std::string& other = onHorse1 ? state.horse2odd : state.horse1odd;
    return QStringLiteral("Racing. Your bet: %1 on Horse %2, odds %3.")
        .arg(QString::fromStdString(numberText(readLenient(state.bet))))
        .arg(onHorse1 ? 1 : 2)
        .arg(oddsPhrase(chosen, other));
}

QString SpokenState::leaderReport(int horse, int quarter)
{
    static const char* const distances[] = {"at the start", "a quarter of the way", "half way",
                                            "three quarters of the way"};
    return QStringLiteral("Horse %1 ahead, %2.")
        .arg(horse)
        .arg(QLatin1String(distances[std::clamp(quarter, 0, 3)]));
}

void SpokenState::show(const GameState& state)
{
    if (!m_active)
        return;
    const bool first = !m_described;
    m_described = true;
    if (first || state.horse1odd != m_seen.horse1odd)
        setSpokenLabel(m_bet.horse1, horseBoxLabel(controlName(m_bet.horse1), state.horse1odd));
    if (first || state.horse2odd != m_seen.horse2odd)
        setSpokenLabel(m_bet.horse2, horseBoxLabel(controlName(m_bet.horse2), state.horse2odd));
    if (first || state.Money != m_seen.Money)
        setSpokenLabel(m_bet.stake, stakeBoxLabel(state.Money));
    const QString report = m_report;
    const bool leaderReported = updateReport(state);
    if (leaderReported) {
        // Not behind a message, which has the focus: it would cut the message off.
        if (!QApplication::activeModalWidget())
            announce(m_report);
    } else if (first || m_report != report)
        describeRaceControls(state);
    if (!first && state.Money != m_seen.Money)
        announceScore(scoreDescription(state.Money));
    m_seen = state;
}

void SpokenState::describeRaceWindow(const RaceControls& race)
{
    m_race = race;
    m_announcer.emplace(m_race.score->parentWidget());
    m_activationWatch = new ActivationWatch(
        m_race.score->window(), [this] { announcePendingScore(); }, [this] { raceWindowLeft(); });
    if (m_described)
        describeRaceControls(m_currentState());
}

void SpokenState::describeRaceControls(const GameState& state)
{
    if (!m_race.score)
        return;
    // The leader's reports are announced only: a label that changes under the focus is not
    // spoken, and what was said of the start is not said again after the race. The start comes
    // before the control's own name, which Orca says with the window.
    const QString report = raceRuns(state) ? raceStartReport(state) : QString();
    for (QWidget* control : {m_race.score, m_race.horse1, m_race.horse2})
        setSpokenLabel(control, report);
}

void SpokenState::announceScore(const QString& text)
{
    if (!m_race.score || !m_race.score->window()->isVisible())
        return; // the stake box's label tells it on the betting window
    m_pendingScore = text;
    // The result's message is gone and the window is to have the keyboard back: now, so that
    // Orca says the score before the window's name and focused control, unless Qt already told
    // of the window's activation within the message's loop.
    if (!m_race.score->window()->isActiveWindow()) {
        announcePendingScore();
        return;
    }
    // After the events of what the player did now, which Orca speaks first; a message that
    // opens meanwhile (the penalty's) keeps it until the window is active again.
    QTimer::singleShot(0, m_activationWatch, [this] { announcePendingScore(); });
}

// The result's message takes the focus from the race window: the start's report is taken off its
// controls then, rather than once the result is dismissed and a control has the focus again,
// for Orca says nothing useful for a label that changes under the focus.
void SpokenState::raceWindowLeft()
{
    if (!m_described || !finishReached(m_currentState()))
        return;
    // After the message's own events, which take the focus from the race window's controls.
    QTimer::singleShot(0, m_activationWatch, [this] {
        GameState over = m_currentState();
        over.Racing.clear();
        describeRaceControls(over);
    });
}

// Once no message is up, unless the focus is on the score box, which the window's presentation
// says as it takes the keyboard back.
void SpokenState::announcePendingScore()
{
    if (m_pendingScore.isEmpty() || !m_race.score || QApplication::activeModalWidget())
        return;
    const QString score = std::exchange(m_pendingScore, QString());
    if (m_race.score->window()->focusWidget() == m_race.score)
        return;
    m_report = score;
    announce(score);
}

// Workaround (Qt 6.4.2, Orca 43; not reported): the leader is announced by a notification, not by a
// change of the focused control's description. Re-check when either changes.
// Orca 43 speaks a notification when it comes on screen, wherever the focus is. (It speaks
// no change of the focused control's description or name from Qt 6.4, which sends the wrong
// value with those events.)
void SpokenState::announce(const QString& text)
{
    if (m_announcer) // else the race window is not made yet, and hidden: nobody hears it
        m_announcer->announce(text);
}

// A shown announcer is shown again with its window, and Orca would say it again at the next
// race.
void SpokenState::hideAnnouncement()
{
    if (m_announcer)
        m_announcer->withdraw();
}

bool SpokenState::updateReport(const GameState& state)
{
    const bool racing = raceRuns(state);
    if (racing && !raceRuns(m_seen)) {
        hideAnnouncement();
        m_report = raceStartReport(state);
        m_reportedQuarter = 0;
        m_movesSinceReport = 0;
        m_reportedLeader = false;
        return false;
    }
    if (!racing && raceRuns(m_seen)) {
        hideAnnouncement();
        m_report.clear();
        return false;
    }
    if (!racing || (state.pHorse1 == m_seen.pHorse1 && state.pHorse2 == m_seen.pHorse2))
        return false;
    ++m_movesSinceReport;
    const int quarter = quartersRun(state);
    if (quarter <= m_reportedQuarter || quarter >= 4)
        return false;
    const std::optional<int> left = ticksLeft(state);
    const bool resultNear = !left || *left <= ticksClearOfTheResult;
    const int wait = m_reportedLeader ? ticksBetweenReports : ticksBeforeTheFirstReport;
    if (resultNear || m_movesSinceReport < wait)
        return false;
    m_report = leaderReport(leader(state), quarter);
    m_reportedQuarter = quarter;
    m_movesSinceReport = 0;
    m_reportedLeader = true;
    return true;
}

} // namespace canterly
