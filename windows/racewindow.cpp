#include "windows/racewindow.h"

#include "desktop/menukeys.h"
#include "layout/controls.h"
#include "layout/windowsize.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>
#include <cmath>

namespace canterly {
namespace {

constexpr int pictureWidth = 109; // the horse bitmap at the native scale
constexpr int pictureHeight = 127;

// The application's style, except that the keyboard can highlight a greyed-out menu item, as
// on most desktops: Down from "Exit" stops on a greyed "Play again", where a screen reader says
// it is unavailable, instead of wrapping round onto "Exit" again.
class GreyedItemsReachable final : public QProxyStyle
{
public:
    GreyedItemsReachable() : QProxyStyle(QApplication::style()->name()) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

RaceWindow::RaceWindow(QTimer& timer, QWidget* parent) : FittedWindow(parent), m_timer(&timer)
{
    auto* menuStyle = new GreyedItemsReachable;
    menuStyle->setParent(this);
    for (const layout::Menu& menu : layout::race::menus) {
        QMenu* built = menuBar()->addMenu(QString::fromUtf8(menu.title.text));
        built->setObjectName(QString::fromUtf8(menu.title.name));
        built->setStyle(menuStyle);
        for (const layout::MenuItem* item : menu.items) {
            QAction* action = item == &layout::race::mnuFileExt
                                  ? newExitAction(this)
                                  : new QAction(QString::fromUtf8(item->text), this);
            action->setObjectName(QString::fromUtf8(item->name));
            built->addAction(action);
            m_menuItems.emplace_back(item, action);
        }
    }
    m_exit = menuItem(layout::race::mnuFileExt);
    m_playAgain = menuItem(layout::race::mnuFilePagain);
    m_about = menuItem(layout::race::mnuFileAbout);
    // Greyed out during a race, when its key does nothing either.
    m_playAgain->setShortcut(QKeySequence::New);
    if (MenuBarKeys::needed())
        new MenuBarKeys(menuBar());
    new MnemonicChordKeys(menuBar());

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    namespace race = layout::race;
    m_fit.open(this, client, race::window, race::controls, [this] { return menuBarHeight(); });
    const BuiltControls& built = m_fit.controls();
    m_controls = {
        .Racing = built.get<race::Racing>(),
        .Odds = built.get<race::Odds>(),
        .Label4 = built.get<race::Label4>(),
        .Label5 = built.get<race::Label5>(),
        .Text1 = built.get<race::Text1>(),
        .Text2 = built.get<race::Text2>(),
        .Money = built.get<race::Money>(),
        .pHorse1 = built.get<race::pHorse1>(),
        .pHorse2 = built.get<race::pHorse2>(),
    };

    // What a screen reader says for the controls that show no text of their own.
    m_controls.pHorse1->setAccessibleName(QStringLiteral("Horse 1"));
    m_controls.pHorse2->setAccessibleName(QStringLiteral("Horse 2"));
    nameAfterCaption(m_controls.Money, built.get<race::Label8>());

    // Each picture paints its whole rectangle, in the window's own background colour around
    // the horse, so that it looks the same and a move can shift its pixels instead of drawing
    // the window under it and the picture again.
    for (QLabel* picture : {m_controls.pHorse1, m_controls.pHorse2})
        picture->setAutoFillBackground(true);

    setTabOrder(m_controls.Money, m_controls.pHorse1);
    setTabOrder(m_controls.pHorse1, m_controls.pHorse2);
    focusFirstControl();
    m_controls.Money->installEventFilter(this);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this)
            scrollIntoView(now);
    });
    // Play again comes available once a race is over, its result and the new score shown.
    connect(m_playAgain, &QAction::enabledChanged, this, [this](bool enabled) {
        if (enabled)
            scrollResultRowIntoView();
    });

    m_timer->setParent(this);
}

QTimer* RaceWindow::startRaceTimer(QObject* parent)
{
    return startPreciseTimer(parent, "Timer1", 100);
}

QAction* RaceWindow::menuItem(const layout::MenuItem& item) const
{
    for (const auto& [listed, action] : m_menuItems)
        if (listed == &item)
            return action;
    return nullptr;
}

int RaceWindow::menuBarHeight() const
{
    return menuBar()->sizeHint().height();
}

void RaceWindow::fitted()
{
    for (int number : {1, 2})
        moveHorse(number, m_horseLeft[number - 1]);
    if (isVisible())
        drawHorses();
}

void RaceWindow::moveHorse(int number, float left)
{
    m_horseLeft[number - 1] = left;
    QLabel* picture = horse(number);
    picture->move(m_fit.scale().pixels(static_cast<int>(left)), picture->y());
}

// A click counts only if the left button is released inside the box. The cast of watched relies on
// the filter being installed on a widget. The event is passed on, so the box still handles it.
bool RaceWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* box = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && box->rect().contains(mouse->position().toPoint()))
            Q_EMIT scoreClicked();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Each time the window opens, for the first race or after Play again however chosen, the
// first in the focus order has the focus: the score, which a screen reader says first, rather
// than a picture or wherever the focus was when the window last hid.
void RaceWindow::focusFirstControl()
{
    m_controls.Money->setFocus();
}

void RaceWindow::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) // opened by the game, not given back by the desktop
        focusFirstControl();
    FittedWindow::showEvent(event);
    // Drawn when first needed: the window starts hidden, and the betting window comes first.
    drawHorses();
    // A screen of another device pixel ratio needs the pictures drawn anew to stay sharp.
    if (windowHandle())
        connect(windowHandle(), &QWindow::screenChanged, this, &RaceWindow::drawHorses,
                Qt::UniqueConnection);
}

void RaceWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The view's new size is set once the window's layout has run, from the event loop.
    QTimer::singleShot(0, this, [this] {
        if (QWidget* focus = focusWidget())
            scrollIntoView(focus);
    });
}

QScrollArea* RaceWindow::scroller() const
{
    return qobject_cast<QScrollArea*>(centralWidget());
}

void RaceWindow::scrollIntoView(const QRect& rect) const
{
    // A few pixels round it, for a focus frame drawn just outside a control.
    constexpr int margin = 4;
    if (QScrollArea* area = scroller())
        area->ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + margin,
                            rect.height() / 2 + margin);
}

void RaceWindow::scrollIntoView(const QWidget* control) const
{
    // The whole control: QScrollArea::ensureWidgetVisible shows only a text box's cursor.
    const QScrollArea* area = scroller();
    if (area && area->widget() && area->widget()->isAncestorOf(control))
        scrollIntoView(QRect(control->mapTo(area->widget(), QPoint(0, 0)), control->size()));
}

void RaceWindow::scrollResultRowIntoView() const
{
    scrollIntoView(m_fit.scale().rect(layout::race::resultRow));
}

void RaceWindow::drawHorses()
{
    const qreal ratio = devicePixelRatioF();
    if (!m_controls.pHorse1->pixmap().isNull() &&
        m_controls.pHorse1->pixmap().devicePixelRatio() == ratio &&
        m_horsesDrawnAt == m_fit.scale().twipsPerPixel())
        return;
    const QPixmap picture = horsePicture(m_fit.scale(), ratio);
    m_horsesDrawnAt = m_fit.scale().twipsPerPixel();
    m_controls.pHorse1->setPixmap(picture);
    m_controls.pHorse2->setPixmap(picture);
}

QPixmap horsePicture(const LayoutScale& twips, qreal devicePixelRatio)
{
    const double scale =
        LayoutScale::nativeTwipsPerPixel / twips.twipsPerPixel() * devicePixelRatio;
    QPixmap pixmap(QSize(static_cast<int>(std::lround(pictureWidth * scale)),
                         static_cast<int>(std::lround(pictureHeight * scale))));
    pixmap.fill(QColor(247, 239, 239));
    QSvgRenderer renderer(QStringLiteral(":/resources/horse.svg"));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace canterly
