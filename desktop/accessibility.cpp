#include "accessibility.h"

#include "aboutwindow.h"
#include "betform.h"
#include "game.h"
#include "numbertext.h"
#include "racewindow.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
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

// A text box of the game's windows as Qt's own interface for line edits presents it, with two
// differences. Its text attributes come as one run over the whole text: Qt's own answers an
// empty run at every offset, and Orca cuts the text it speaks where the run ends ("1" for 10).
// And a hidden box, the race window's speed boxes, has no text to assistive technologies, as
// it has none on the screen.
class TextBox final : public QAccessibleWidget,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface
{
public:
    explicit TextBox(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }
    bool shown() const { return !box()->isHidden(); }
    QString content() const { return shown() ? box()->text() : QString(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (shown() && type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (shown() && type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return content();
        return QAccessibleWidget::text(type);
    }

    void setText(QAccessible::Text type, const QString& text) override
    {
        if (type != QAccessible::Value) {
            QAccessibleWidget::setText(type, text);
            return;
        }
        write(text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = box()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // --- text ---

    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        // The default attributes hold everywhere: one run, from the first character to the last.
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    QString text(int startOffset, int endOffset) const override
    {
        return content().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(content().size()); }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        *startOffset = box()->selectionStart();
        *endOffset = *startOffset + static_cast<int>(box()->selectedText().size());
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            box()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            box()->setSelection(startOffset, endOffset - startOffset);
    }

    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        box()->setCursorPosition(endIndex);
        box()->setCursorPosition(startIndex);
    }

    // On the screen. The text's origin is found from the caret, whose rectangle Qt centres on
    // the caret's place whatever the box's margins and scrolling.
    QRect characterRect(int offset) const override
    {
        const QString shownText = content();
        if (offset < 0 || offset >= shownText.size())
            return {};
        const QFontMetrics metrics(box()->font());
        const QRect caret = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int origin = caret.center().x() + 1 -
                           metrics.horizontalAdvance(shownText.left(box()->cursorPosition()));
        const QRect character(origin + metrics.horizontalAdvance(shownText.left(offset)),
                              caret.top(), metrics.horizontalAdvance(shownText.at(offset)),
                              caret.height());
        return QRect(box()->mapToGlobal(character.topLeft()), character.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = box()->mapFromGlobal(point);
        if (!box()->rect().contains(local))
            return -1;
        return box()->cursorPositionAt(local);
    }

    // --- editing, as the player's typing: a read-only box takes none ---

    void deleteText(int startOffset, int endOffset) override
    {
        write(box()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString& text) override
    {
        write(box()->text().insert(offset, text));
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        write(box()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    void write(const QString& text)
    {
        if (shown() && !box()->isReadOnly())
            box()->setText(text);
    }
};

QAccessibleInterface* gameTextBox(QObject* object)
{
    auto* box = qobject_cast<QLineEdit*>(object);
    if (!box ||
        !(qobject_cast<RaceWindow*>(box->window()) || qobject_cast<BetForm*>(box->window())))
        return nullptr;
    return new TextBox(box);
}

// The widget that announces the race's progress: see SpokenState::announce().
const char* const announcerName = "raceAnnouncer";

QAccessibleInterface* gameInterfaces(const QString&, QObject* object)
{
    if (QAccessibleInterface* window = topLevelWindow(object))
        return window;
    if (object->isWidgetType() && object->objectName() == QLatin1String(announcerName))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return gameTextBox(object);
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

void describe(QWidget* control, const QString& description)
{
    if (control->accessibleDescription() != description)
        control->setAccessibleDescription(description);
}

} // namespace

void describeWindowsToAssistiveTechnologies()
{
    static const bool installed = [] {
        QAccessible::installFactory(gameInterfaces);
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
        describe(m_bet.win1, oddsDescription(state.horse1odd));
    if (first || state.horse2odd != m_seen.horse2odd)
        describe(m_bet.win2, oddsDescription(state.horse2odd));
    if (first || state.Money != m_seen.Money)
        describe(m_bet.bet, scoreDescription(state.Money));
    const QString report = m_report;
    const bool leaderReported = updateReport(state);
    if (leaderReported)
        announce(m_report);
    if (first || m_report != report)
        describeRaceControls();
    m_seen = state;
}

void SpokenState::describeRaceWindow(const RaceWindow::Controls& race)
{
    m_race = race;
    if (m_described)
        describeRaceControls();
}

void SpokenState::describeRaceControls()
{
    if (!m_race.Money)
        return;
    for (QWidget* control :
         {static_cast<QWidget*>(m_race.Money), static_cast<QWidget*>(m_race.pHorse1),
          static_cast<QWidget*>(m_race.pHorse2)})
        describe(control, m_report);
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

bool SpokenState::updateReport(const GameState& state)
{
    const bool racing = state.Racing == "Racing";
    if (racing && m_seen.Racing != "Racing") {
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
    const int leader = leadingHorse(state);
    const double speed = readLenient(leader == 1 ? state.Text1 : state.Text2);
    const auto left =
        static_cast<double>(finishThreshold - (leader == 1 ? state.pHorse1 : state.pHorse2));
    const bool nearlyOver = speed > 0 && left <= ticksNearTheEnd * stepPerSpeedUnit * speed;
    if (m_movesSinceReport >= ticksBetweenReports ||
        (nearlyOver && m_movesSinceReport >= ticksBetweenReportsNearTheEnd)) {
        m_report = leaderReport(leader, quarter);
        m_reportedQuarter = quarter;
        m_movesSinceReport = 0;
        return true;
    }
    return false;
}

} // namespace canterly
