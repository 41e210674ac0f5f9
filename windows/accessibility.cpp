#include "accessibility.h"

#include "aboutwindow.h"
#include "accessiblecheckbox.h"
#include "accessibleextents.h"
#include "accessibletext.h"
#include "betform.h"
#include "game.h"
#include "layout.h"
#include "numbertext.h"
#include "racewindow.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace canterly {
namespace {

QAccessibleInterface* topLevelWindow(QObject* object)
{
    if (qobject_cast<BetForm*>(object) || qobject_cast<AboutWindow*>(object))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

// The control that a spoken label is made for, also while it labels nothing.
const char* const labelledControlProperty = "canterlyLabelledControl";

QLabel* spokenLabel(const QWidget* control)
{
    if (!control->parentWidget())
        return nullptr;
    for (QLabel* label : control->parentWidget()->findChildren<QLabel*>(
             QLatin1String(spokenLabelName), Qt::FindDirectChildrenOnly)) {
        if (label->property(labelledControlProperty).value<QObject*>() == control)
            return label;
    }
    return nullptr;
}

// Qt's line edit selects its text as it takes the focus and clears the selection as it loses it,
// and tells assistive technologies of both before and after the focus event: Orca says the
// selected text before the box ("10 / selected / ... 10 selected") and "Text unselected" on every
// Tab out. A GTK entry tells only what changes while it has the focus, and so does this: a text
// box's selection and caret events reach the desktop only between its own focus event and its
// losing the focus.
QPointer<QObject>& lastFocusTold()
{
    static QPointer<QObject> told;
    return told;
}

void forwardToDesktop(QAccessibleEvent* event);

void tellTextEventsOfTheFocusedBoxOnly(QAccessibleEvent* event)
{
    const QAccessible::Event type = event->type();
    if (type == QAccessible::Focus)
        lastFocusTold() = event->object();
    if (type == QAccessible::TextSelectionChanged || type == QAccessible::TextCaretMoved) {
        auto* box = qobject_cast<QLineEdit*>(event->object());
        if (box && (!box->hasFocus() || lastFocusTold() != box))
            return;
    }
    forwardToDesktop(event);
}

// Qt hands an event to its desktop bridge when no handler is installed.
void forwardToDesktop(QAccessibleEvent* event)
{
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(tellTextEventsOfTheFocusedBoxOnly);
}

// The widget that announces the race's progress: see SpokenState::announce().
const char* const announcerName = "raceAnnouncer";

QAccessibleInterface* gameInterfaces(const QString&, QObject* object)
{
    if (QAccessibleInterface* window = topLevelWindow(object))
        return window;
    if (object->isWidgetType() && object->objectName() == QLatin1String(announcerName))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    if (QAccessibleInterface* box = accessibleCheckBox(object))
        return box;
    return accessibleTextBox(object);
}

// Odds "8" and "3" with the first chosen: "8 to 3".
QString oddsPhrase(const std::string& chosen, const std::string& other)
{
    return QStringLiteral("%1 to %2")
        .arg(QString::fromStdString(chosen), QString::fromStdString(other));
}

int leadingHorse(const GameState& state)
{
    if (state.pHorse1 == state.pHorse2)
        return 0;
    return state.pHorse1 > state.pHorse2 ? 1 : 2;
}

// How many quarters of the track, 0 to 4, the leader has run.
int quartersRun(const GameState& state)
{
    const float lead = std::max(state.pHorse1, state.pHorse2);
    const double run = static_cast<double>(lead - startPosition) /
                       static_cast<double>(finishThreshold - startPosition);
    return std::clamp(static_cast<int>(std::floor(run * 4)), 0, 4);
}

// The control's name as Qt gives it, from its caption or the label next to it.
QString controlName(QWidget* control)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(control);
    return interface ? interface->text(QAccessible::Name) : QString();
}

// Orca says and shows on the braille line a control's label, from its labelled-by relation, in
// place of its name, and a description in speech only. So what the player needs with a control
// is the text of a hidden label that labels it: said once, and on the braille line. The label is
// made when first needed; with no text it labels nothing, and the control's name is said.
void label(QWidget* control, const QString& text)
{
    QLabel* spoken = spokenLabel(control);
    if (!spoken) {
        if (text.isEmpty())
            return;
        spoken = new QLabel(control->parentWidget());
        spoken->setObjectName(QLatin1String(spokenLabelName));
        spoken->setProperty(labelledControlProperty, QVariant::fromValue<QObject*>(control));
        spoken->setTextFormat(Qt::PlainText);
        spoken->hide();
    }
    if (spoken->text() != text)
        spoken->setText(text);
    spoken->setBuddy(text.isEmpty() ? nullptr : control);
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

void describeAboutWindow(AboutWindow& about)
{
    auto* done = about.findChild<QPushButton*>();
    if (!done)
        return;
    QStringList text;
    for (const layout::Control* control : layout::about::controls) {
        // The title is the window's name, which is said already.
        if (control->kind == layout::Kind::Label &&
            QLatin1String(control->text) != QLatin1String(layout::about::window.caption))
            text << QString::fromUtf8(control->text);
    }
    done->setAccessibleDescription(text.join(QLatin1Char(' ')));
}

void describeWindowsToAssistiveTechnologies()
{
    static const bool installed = [] {
        QAccessible::installFactory(gameInterfaces);
        reportExtentsInDevicePixels(); // wraps what gameInterfaces and Qt make
        QAccessible::installUpdateHandler(tellTextEventsOfTheFocusedBoxOnly);
        return true;
    }();
    Q_UNUSED(installed);
}

SpokenState::SpokenState(const BetForm::Controls& bet, CurrentState currentState)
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

QString SpokenState::horseBoxLabel(const QString& caption, const std::string& odds)
{
    if (odds.empty())
        return {};
    return QStringLiteral("%1, odds %2").arg(caption, QString::fromStdString(odds));
}

QString SpokenState::stakeBoxLabel(const QString& caption, const std::string& score)
{
    return QStringLiteral("%1. %2").arg(scoreDescription(score), caption);
}

QString SpokenState::scoreDescription(const std::string& score)
{
    return QStringLiteral("Your score: %1").arg(QString::fromStdString(score));
}

QString SpokenState::raceStartReport(const GameState& state)
{
    const bool onHorse1 = state.win1;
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
        label(m_bet.win1, horseBoxLabel(controlName(m_bet.win1), state.horse1odd));
    if (first || state.horse2odd != m_seen.horse2odd)
        label(m_bet.win2, horseBoxLabel(controlName(m_bet.win2), state.horse2odd));
    if (first || state.Money != m_seen.Money)
        label(m_bet.bet, stakeBoxLabel(controlName(m_bet.bet), state.Money));
    const QString report = m_report;
    const bool leaderReported = updateReport(state);
    if (leaderReported)
        announce(m_report);
    else if (first || m_report != report)
        describeRaceControls(state);
    if (!first && state.Money != m_seen.Money)
        announceScore(scoreDescription(state.Money));
    m_seen = state;
}

void SpokenState::describeRaceWindow(const RaceWindow::Controls& race)
{
    m_race = race;
    m_activationWatch = new ActivationWatch(
        m_race.Money->window(), [this] { announcePendingScore(); }, [this] { raceWindowLeft(); });
    if (m_described)
        describeRaceControls(m_currentState());
}

void SpokenState::describeRaceControls(const GameState& state)
{
    if (!m_race.Money)
        return;
    // The leader's reports are announced only: a label that changes under the focus is not
    // spoken, and what was said of the start is not said again after the race. The start comes
    // before the control's own name, which Orca says with the window.
    const QString report = state.Racing == "Racing" ? raceStartReport(state) : QString();
    for (QWidget* control :
         {static_cast<QWidget*>(m_race.Money), static_cast<QWidget*>(m_race.pHorse1),
          static_cast<QWidget*>(m_race.pHorse2)})
        label(control, report.isEmpty()
                           ? QString()
                           : QStringLiteral("%1 %2").arg(report, controlName(control)));
}

void SpokenState::announceScore(const QString& text)
{
    if (!m_race.Money || !m_race.Money->window()->isVisible())
        return; // the stake box's label tells it on the betting window
    QWidget* window = m_race.Money->window();
    m_pendingScore = text;
    if (window->isActiveWindow()) {
        // After the events of what the player did now, which Orca speaks first.
        QTimer::singleShot(0, m_activationWatch, [this] { announcePendingScore(); });
    }
}

// The result's message takes the focus from the race window: the start's report is taken off its
// controls then, rather than once the result is dismissed and a control has the focus again,
// for Orca says nothing useful for a label that changes under the focus.
void SpokenState::raceWindowLeft()
{
    const GameState& state = m_currentState();
    const bool finished = std::max(state.pHorse1, state.pHorse2) >= finishThreshold;
    if (!m_described || !finished)
        return;
    // After the message's own events, which take the focus from the race window's controls.
    QTimer::singleShot(0, m_activationWatch, [this] {
        GameState over = m_currentState();
        over.Racing.clear();
        describeRaceControls(over);
    });
}

void SpokenState::announcePendingScore()
{
    if (m_pendingScore.isEmpty() || !m_race.Money)
        return;
    const QString score = std::exchange(m_pendingScore, QString());
    // Orca says the focused score box with the window; a notification would cut it off.
    if (m_race.Money->window()->focusWidget() == m_race.Money)
        return;
    // After the window's activation and focus events, which break off what comes before them.
    QTimer::singleShot(0, m_activationWatch, [this, score] {
        m_report = score;
        announce(score);
    });
}

// Orca 43 speaks a notification when it comes on screen, wherever the focus is. (It speaks
// no change of the focused control's description or name from Qt 6.4, which sends the wrong
// value with those events.) The announcer is an empty widget, made when first needed.
void SpokenState::announce(const QString& text)
{
    if (!m_race.Money)
        return; // a race window not made yet is hidden: nobody hears it
    if (!m_announcer) {
        m_announcer = new QWidget(m_race.Money->parentWidget());
        m_announcer->setObjectName(QLatin1String(announcerName));
        m_announcer->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_announcer->setFocusPolicy(Qt::NoFocus);
        m_announcer->setGeometry(0, 0, 0, 0);
    }
    m_announcer->hide();
    m_announcer->setAccessibleName(text);
    m_announcer->show();
}

// A shown announcer is shown again with its window, and Orca would say it again at the next
// race.
void SpokenState::hideAnnouncement()
{
    if (m_announcer)
        m_announcer->hide();
}

bool SpokenState::updateReport(const GameState& state)
{
    const bool racing = state.Racing == "Racing";
    if (racing && m_seen.Racing != "Racing") {
        hideAnnouncement();
        m_report = raceStartReport(state);
        m_reportedQuarter = 0;
        m_movesSinceReport = 0;
        m_reportedLeader = false;
        return false;
    }
    if (!racing && m_seen.Racing == "Racing") {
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
    const int leader = leadingHorse(state);
    const double speed = readLenient(leader == 1 ? state.Text1 : state.Text2);
    const auto left =
        static_cast<double>(finishThreshold - (leader == 1 ? state.pHorse1 : state.pHorse2));
    const bool resultNear = speed <= 0 || left <= ticksClearOfTheResult * stepPerSpeedUnit * speed;
    const int wait = m_reportedLeader ? ticksBetweenReports : ticksBeforeTheFirstReport;
    if (resultNear || m_movesSinceReport < wait)
        return false;
    m_report = leaderReport(leader, quarter);
    m_reportedQuarter = quarter;
    m_movesSinceReport = 0;
    m_reportedLeader = true;
    return true;
}

} // namespace canterly
