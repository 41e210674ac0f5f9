// Builds the widgets of a window from its layout table, and the window itself around them.
#include "controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <limits>

namespace canterly {
namespace {

using layout::Kind;

// A straight line from the top-left corner of the widget along its width or its height.
class LineControl final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // The longer side gives the direction. FinishLine, 0 by 4680 twips, arrives one pixel wide
        // and is drawn downwards; a square would be too.
        if (width() > height())
            painter.drawLine(0, 0, width(), 0);
        else
            painter.drawLine(0, 0, 0, height());
    }
};

// The parent owns the new widget and deletes it. The switch has no default, so that a compiler can
// warn about a Kind without a case.
QWidget* createWidget(const layout::Control& control, QWidget* parent)
{
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
    case Kind::Label: {
        auto* label = new QLabel(text, parent);
        // Plain text keeps Qt from guessing: a text with tags in it would otherwise be shown as
        // rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(control.wraps);
        label->setAlignment((control.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        return label;
    }
    case Kind::TextBox:
    case Kind::ReadOnlyTextBox: {
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly(control.kind == Kind::ReadOnlyTextBox);
        edit->setMaxLength(std::numeric_limits<int>::max()); // no limit of its own
        // A text wider than the box then shows its beginning, not its end.
        edit->setCursorPosition(0);
        return edit;
    }
    case Kind::CheckBox:
        return new QCheckBox(text, parent);
    case Kind::Picture: {
        auto* picture = new QLabel(parent);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A QLabel takes no focus by default; this lets the picture have it by Tab and by click.
        picture->setFocusPolicy(Qt::StrongFocus);
        return picture;
    }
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

// Compares addresses, not names, since "Label1" stands in all three tables. Pass the table's own
// element: a copy with the same content is not found and ends the program.
QWidget* BuiltControls::widget(const layout::Control& control) const
{
    for (const auto& [built, widget] : m_widgets)
        if (built == &control)
            return widget;
    qFatal("the control %s is not in this window's layout", control.name);
}

void placeWindow(QWidget* window, QWidget* client, const layout::Window& layout, const Twips& twips)
{
    window->setObjectName(QString::fromUtf8(layout.name));
    window->setWindowTitle(QString::fromUtf8(layout.caption));
    const QSize size = twips.size(layout.width, layout.height);
    // When the window is its own client it can still be resized afterwards. A separate client gets
    // a fixed size, and the window's own size is left alone here.
    if (client == window)
        window->resize(size);
    else
        client->setFixedSize(size);
    window->move(twips.pixels(layout.left), twips.pixels(layout.top));
}

// The table's order matters twice. A frame must come before the controls marked inFrame, which
// otherwise land on the client, and a later sibling is stacked above an earlier one. The result
// only refers to the widgets; their parents own them.
BuiltControls buildControls(QWidget* client, layout::Controls controls, const Twips& twips)
{
    BuiltControls built;
    QWidget* frame = nullptr;
    for (const layout::Control* control : controls) {
        QWidget* widget = createWidget(*control, control->inFrame && frame ? frame : client);
        if (control->kind == Kind::Frame)
            frame = widget;
        widget->setObjectName(QString::fromUtf8(control->name));
        if (control->font != layout::Font::Default)
            widget->setFont(controlFont(*control));
        const layout::Place& place = control->place;
        // A line has 0 twips on its thin side, which would make an empty widget that never paints,
        // so each side gets at least one pixel.
        if (control->kind == Kind::Line)
            widget->setGeometry(twips.pixels(place.left), twips.pixels(place.top),
                                std::max(1, twips.pixels(place.width)),
                                std::max(1, twips.pixels(place.height)));
        else
            widget->setGeometry(twips.rect(place));
        widget->setVisible(!control->hidden);
        built.m_widgets.emplace_back(control, widget);
    }
    return built;
}

// The timer runs on return, but it fires from the event loop, so a caller that connects to it
// before going back there misses no tick.
QTimer* startPreciseTimer(QObject* parent, const char* name, int intervalMs)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromUtf8(name));
    timer->setTimerType(Qt::PreciseTimer);
    timer->start(intervalMs);
    return timer;
}

} // namespace canterly
