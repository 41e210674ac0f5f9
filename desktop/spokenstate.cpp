#include "spokenstate.h"

#include "accessibleinterfaces.h"
#include "game.h"

#include <QWidget>
#include <algorithm>

namespace canterly {
namespace {

// Odds "8" and "3" with the first chosen: "8 to 3".
QString oddsPhrase(const std::string& chosen, const std::string& other)
{
    return QStringLiteral("%1 to %2")
        .arg(QString::fromStdString(chosen), QString::fromStdString(other));
}

void describe(QWidget* control, const QString& description)
{
    if (control->accessibleDescription() != description)
        control->setAccessibleDescription(description);
}

} // namespace

SpokenState::SpokenState(const BettingControls& bet, CurrentState currentState)
    : m_bet(bet), m_currentState(std::move(currentState)), m_active(QAccessible::isActive())
{
    QAccessible::installActivationObserver(this);
}

SpokenState::~SpokenState()
{
    QAccessible::removeActivationObserver(this);
}

void SpokenState::accessibilityActiveChanged(bool active)
{
    m_active = active;
    if (active)
        show(m_currentState());
}

QString SpokenState::oddsDescription(const std::string& odds)
{
    return odds.empty() ? QString() : QStringLiteral("Odds %1").arg(QString::fromStdString(odds));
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
    return QStringLiteral("Racing. Your bet: Horse %1, odds %2.")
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
        describe(m_bet.horse1, oddsDescription(state.horse1odd));
    if (first || state.horse2odd != m_seen.horse2odd)
        describe(m_bet.horse2, oddsDescription(state.horse2odd));
    if (first || state.Money != m_seen.Money)
        describe(m_bet.stake, scoreDescription(state.Money));
    const QString report = m_report;
    const bool leaderReported = updateReport(state);
    if (leaderReported)
        announce(m_report);
    if (first || m_report != report)
        describeRaceControls();
    m_seen = state;
}

void SpokenState::describeRaceWindow(const RaceControls& race)
{
    m_race = race;
    if (m_described)
        describeRaceControls();
}

void SpokenState::describeRaceControls()
{
    if (!m_race.score)
        return;
    for (QWidget* control : {m_race.score, m_race.horse1, m_race.horse2})
        describe(control, m_report);
}

// Workaround (Qt 6.4.2, Orca 43): the leader is announced by a notification, not by a change of
// the focused control's description. Re-check when either changes.
// Orca 43 speaks a notification when it comes on screen, wherever the focus is. (It speaks
// no change of the focused control's description or name from Qt 6.4, which sends the wrong
// value with those events.) The announcer is an empty widget, made when first needed.
void SpokenState::announce(const QString& text)
{
    if (!m_race.score)
        return; // a race window not made yet is hidden: nobody hears it
    if (!m_announcer) {
        m_announcer = new QWidget(m_race.score->parentWidget());
        m_announcer->setObjectName(QLatin1String(notificationObjectName));
        m_announcer->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_announcer->setFocusPolicy(Qt::NoFocus);
        m_announcer->setGeometry(0, 0, 0, 0);
    }
    m_announcer->hide();
    m_announcer->setAccessibleName(text);
    m_announcer->show();
}

bool SpokenState::updateReport(const GameState& state)
{
    const bool racing = raceRuns(state);
    if (racing && !raceRuns(m_seen)) {
        m_report = raceStartReport(state);
        m_reportedQuarter = 0;
        m_movesSinceReport = 0;
        return false;
    }
    if (state.Money != m_seen.Money) {
        m_report = scoreDescription(state.Money);
        return false;
    }
    if (!racing || (state.pHorse1 == m_seen.pHorse1 && state.pHorse2 == m_seen.pHorse2))
        return false;
    ++m_movesSinceReport;
    const int quarter = quartersRun(state);
    if (quarter <= m_reportedQuarter || quarter >= 4)
        return false;
    // Orca breaks off what it is saying for a new description: the start's report has three
    // seconds before the first quarter is reported, unless the race ends sooner.
    const std::optional<int> left = ticksLeft(state);
    const bool nearlyOver = left && *left <= ticksNearTheEnd;
    if (m_movesSinceReport >= ticksBetweenReports ||
        (nearlyOver && m_movesSinceReport >= ticksBetweenReportsNearTheEnd)) {
        m_report = leaderReport(leader(state), quarter);
        m_reportedQuarter = quarter;
        m_movesSinceReport = 0;
        return true;
    }
    return false;
}

} // namespace canterly
