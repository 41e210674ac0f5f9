// Builds the widgets of a window from its layout table, and the window itself around them.
#include "layout/controls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace canterly {
namespace {

using layout::Kind;

// A straight line from the top-left corner of the widget along its width or its height, one
// logical pixel thick, rounded to whole device pixels: at a ratio such as 1.5 a line of one
// logical pixel would straddle device pixels and be smoothed into a grey smear or rounded away.
// Across the line the widget is two logical pixels wide, so that the rounded line always lies
// inside it whatever the ratio and wherever the widget starts on the device's pixel grid.
class LineControl final : public QWidget
{
public:
    explicit LineControl(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    static constexpr int across = 2;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QTransform toDevice = painter.deviceTransform();
        const QRectF widget = toDevice.mapRect(QRectF(rect()));
        const qreal thickness = std::max<qreal>(1, std::round(devicePixelRatioF()));
        const bool horizontal = width() > height();
        // Where the widget starts on the device's pixel grid, and the line from there on.
        const qreal left = std::ceil(widget.left());
        const qreal top = std::ceil(widget.top());
        const QRectF line = horizontal
                                ? QRectF(left, top, std::round(widget.right()) - left, thickness)
                                : QRectF(left, top, thickness, std::round(widget.bottom()) - top);
        painter.fillRect(toDevice.inverted().mapRect(line), palette().color(QPalette::WindowText));
    }
};

// A picture box: a label that shows a picture, and the style's focus frame while it has the
// keyboard focus, which it takes in the window's focus order.
class PictureControl final : public QLabel
{
public:
    explicit PictureControl(QWidget* parent) : QLabel(parent)
    {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (!hasFocus())
            return;
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = palette().color(QPalette::Window);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
};

QWidget* createWidget(const layout::Control& control, QWidget* parent)
{
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
    case Kind::Label: {
        auto* label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(control.wraps);
        label->setAlignment((control.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        return label;
    }
    case Kind::TextBox:
    case Kind::ReadOnlyTextBox: {
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly(control.kind == Kind::ReadOnlyTextBox);
        edit->setMaxLength(control.maxLength > 0 ? control.maxLength
                                                 : std::numeric_limits<int>::max());
        edit->setCursorPosition(0);
        return edit;
    }
    case Kind::CheckBox:
        return new QCheckBox(text, parent);
    case Kind::Picture:
        return new PictureControl(parent);
    case Kind::Frame:
        return new QGroupBox(text, parent);
    case Kind::Button: {
        auto* button = new QPushButton(text, parent);
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    }
    case Kind::Line:
        return new LineControl(parent);
    }
    return nullptr;
}

} // namespace

QWidget* BuiltControls::widget(const layout::Control& control) const
{
    for (const auto& [built, widget] : m_widgets)
        if (built == &control)
            return widget;
    qFatal("the control %s is not in this window's layout", control.name);
}

void nameWindow(QWidget* window, const layout::Window& layout)
{
    window->setObjectName(QString::fromUtf8(layout.name));
    window->setWindowTitle(QString::fromUtf8(layout.caption));
}

void BuiltControls::place(const LayoutScale& twips) const
{
    for (const auto& [control, widget] : m_widgets) {
        if (control->font != layout::Font::Default)
            widget->setFont(twips.font(control->font));
        const layout::Place& place = control->place;
        QRect rect = twips.rect(place);
        if (control->kind == Kind::Line) {
            if (place.width == 0)
                rect.setWidth(LineControl::across);
            if (place.height == 0)
                rect.setHeight(LineControl::across);
        }
        widget->setGeometry(rect);
    }
}

BuiltControls buildControls(QWidget* client, layout::Controls controls, const LayoutScale& twips)
{
    BuiltControls built;
    QWidget* frame = nullptr;
    for (const layout::Control* control : controls) {
        QWidget* widget = createWidget(*control, control->inFrame && frame ? frame : client);
        if (control->kind == Kind::Frame)
            frame = widget;
        widget->setObjectName(QString::fromUtf8(control->name));
        widget->setVisible(!control->hidden);
        built.m_widgets.emplace_back(control, widget);
    }
    built.place(twips);
    return built;
}

QAction* newExitAction(QObject* parent)
{
    auto* exit = new QAction(QString::fromUtf8(layout::race::mnuFileExt.text), parent);
    exit->setObjectName(QString::fromUtf8(layout::race::mnuFileExt.name));
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty())
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    exit->setShortcuts(keys);
    return exit;
}

QAction* addQuitShortcut(QWidget* window)
{
    QAction* exit = newExitAction(window);
    window->addAction(exit);
    return exit;
}

void nameAfterCaption(QWidget* control, QLabel* caption)
{
    control->setAccessibleName(caption->text());
    caption->setBuddy(control);
}

QTimer* startPreciseTimer(QObject* parent, const char* name, int intervalMs)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromUtf8(name));
    timer->setTimerType(Qt::PreciseTimer);
    timer->start(intervalMs);
    return timer;
}

} // namespace canterly
