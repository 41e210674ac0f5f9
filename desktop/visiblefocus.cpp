#include "desktop/visiblefocus.h"

#include "desktop/colorscheme.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace canterly {
namespace {

double relativeLuminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

// Half a step above what is needed: Fusion draws a group box's panel a shade off the window's
// colour, and the colour must stand out there too.
constexpr double aimedContrast = indicatorContrast + 0.5;

// The colour, darkened or lightened away from the first background step by step, until it
// stands out from every background by aimedContrast; the fallback where no step does.
QColor standingOut(QColor colour, std::initializer_list<QColor> backgrounds, const QColor& fallback)
{
    const bool darken = relativeLuminance(*backgrounds.begin()) > 0.18;
    for (int step = 0; step < 40; ++step) {
        if (std::all_of(backgrounds.begin(), backgrounds.end(), [&](const QColor& background) {
                return contrastRatio(colour, background) >= aimedContrast;
            }))
            return colour;
        colour = darken ? colour.darker(110) : colour.lighter(110);
        // lighter() of a black stays black: start such a colour again from a dark grey.
        if (!darken && colour.value() == 0)
            colour = QColor(32, 32, 32);
    }
    return fallback;
}

// The frame's width around the focused control, in logical pixels: at every scale at least a
// whole device pixel.
constexpr int frameWidth = 2;

// A solid frame around the focused control, over the window's other widgets, its inside left
// out by a mask. A focus frame, which assistive technologies are not shown, and which takes
// neither the focus nor the pointer; placed by VisibleFocus rather than by QFocusFrame, which
// would put it into the control's parent, where a dialog's button box cuts it off.
class FocusFrame final : public QFocusFrame
{
public:
    using QFocusFrame::QFocusFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), focusFrameColor(palette()));
    }
};

// Draws the solid edge of a rectangle, one pixel wide.
void drawEdge(QPainter* painter, const QRect& rectangle, const QColor& colour)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    const QRegion edge = QRegion(rectangle) - QRegion(rectangle.adjusted(1, 1, -1, -1));
    for (const QRect& part : edge)
        painter->drawRect(part);
    painter->restore();
}

// The check boxes' squares with a border that stands out, in the focus frame's colour while
// the box has the focus; Fusion's own faint frame around the box's text is left out. In high
// contrast, the text boxes' frames with an edge that stands out too.
class CheckBoxStyle final : public QProxyStyle
{
public:
    CheckBoxStyle() : QProxyStyle(QApplication::style()->name()) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameFocusRect)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_FrameLineEdit) {
            // Over Fusion's rounded frame, which runs one pixel in from the right and bottom.
            if (const std::optional<QColor> edge = textBoxEdgeColor(option->palette))
                drawEdge(painter, option->rect.adjusted(0, 0, -1, -1), *edge);
            return;
        }
        if (element != PE_IndicatorCheckBox)
            return;
        const bool focused = option->state.testFlag(State_HasFocus);
        const QColor border =
            focused ? focusFrameColor(option->palette) : checkBoxBorderColor(option->palette);
        // Over Fusion's own border, which runs along the square's top and left edges and one
        // pixel in from its right and bottom ones.
        drawEdge(painter, QRect(option->rect.topLeft(), option->rect.size() - QSize(1, 1)), border);
    }
};

bool takesAFrame(const QWidget* widget)
{
    return widget && !widget->isWindow() && !qobject_cast<const QMenu*>(widget) &&
           !qobject_cast<const QMenuBar*>(widget);
}

} // namespace

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor focusFrameColor(const QPalette& palette)
{
    return standingOut(palette.color(QPalette::Highlight),
                       {palette.color(QPalette::Window), palette.color(QPalette::Base),
                        palette.color(QPalette::Button)},
                       palette.color(QPalette::WindowText));
}

QColor checkBoxBorderColor(const QPalette& palette)
{
    if (isHighContrast(palette))
        return palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    return standingOut(window.darker(140), {window, palette.color(QPalette::Base)},
                       palette.color(QPalette::WindowText));
}

std::optional<QColor> textBoxEdgeColor(const QPalette& palette)
{
    if (!isHighContrast(palette))
        return std::nullopt;
    return palette.color(QPalette::WindowText);
}

VisibleFocus::VisibleFocus(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(application, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { follow(now); });
}

VisibleFocus::~VisibleFocus()
{
    delete m_frame.data();
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void VisibleFocus::follow(QWidget* focused)
{
    // The control's moves reach eventFilter() through the application's filter: one of the
    // control's own, installed or removed as the focus moves, would reorder the control's
    // filters while they handle the click that moved it.
    m_focused = nullptr;
    if (takesAFrame(focused)) {
        m_focused = focused;
        QWidget* window = focused->window();
        if (QFocusFrame* frame = m_frame.data()) {
            if (frame->parentWidget() != window)
                frame->setParent(window);
        } else {
            m_frame = new FocusFrame(window);
        }
    }
    placeFrame();
}

void VisibleFocus::placeFrame()
{
    QFocusFrame* const frame = m_frame.data();
    if (!frame)
        return;
    QWidget* const focused = m_focused.data();
    if (!focused || !focused->isVisible()) {
        frame->hide();
        return;
    }
    // Where the control touches its window's edge, that side of the frame runs along the
    // control's own edge instead, so that none of it is cut off.
    QWidget* const window = focused->window();
    const QRect around = QRect(focused->mapTo(window, QPoint(0, 0)), focused->size())
                             .adjusted(-frameWidth, -frameWidth, frameWidth, frameWidth)
                             .intersected(window->rect());
    frame->setGeometry(around);
    const QRect whole(QPoint(0, 0), around.size());
    frame->setMask(QRegion(whole) -
                   QRegion(whole.adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth)));
    frame->raise();
    frame->show();
}

bool VisibleFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_focused) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            placeFrame();
            break;
        default:
            break;
        }
    }
    // The show event reaches a window before its first frame is drawn, each time it is shown.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) {
            widget->setAttribute(Qt::WA_KeyboardFocusChange);
            if (!m_checkBoxStyle)
                m_checkBoxStyle = std::make_unique<CheckBoxStyle>();
            for (QCheckBox* box : widget->findChildren<QCheckBox*>())
                if (box->style() != m_checkBoxStyle.get())
                    box->setStyle(m_checkBoxStyle.get());
            for (QLineEdit* box : widget->findChildren<QLineEdit*>())
                if (box->style() != m_checkBoxStyle.get())
                    box->setStyle(m_checkBoxStyle.get());
            // The window that shows is the one that takes the keyboard, and it is drawn before
            // the desktop makes it active (the later the busier the machine): the control that
            // will have the focus, given before the window was shown, is framed from its first
            // frame. Should the window not become active, the next focus change moves the frame.
            // (The application's focus, when in this window, is the window's focus widget.)
            if (QWidget* focused = widget->focusWidget())
                follow(focused);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace canterly
