/*
 * Turns the layout tables, given in twips, into Qt widgets at one common scale.
 * fittingApplicationFont() finds that scale by measuring the layouts' texts with neededSize(), and
 * textsFit() confirms each candidate. placeWindow(), buildControls() and horsePicture() then
 * convert their measures through the resulting Twips, so windows, controls and picture shrink or
 * grow together. The measuring needs the application's font and style, so a QApplication must
 * exist first.
 */
#include "toolkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QTimer>
#include <cmath>
#include <limits>

namespace canterly {
namespace {

using layout::Kind;

constexpr double nativeTwipsPerPixel = 15;
constexpr int pictureWidth = 109; // the horse bitmap at the native scale
constexpr int pictureHeight = 127;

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
        // A square widget gets the vertical line.
        if (width() > height())
            painter.drawLine(0, 0, width(), 0);
        else
            painter.drawLine(0, 0, 0, height());
    }
};

QFont fontOf(const layout::Control& control)
{
    return control.font == layout::Font::Title ? titleFont() : QApplication::font();
}

// The measuring and buildControls() both ask here, so a label is measured the way it is shown. The
// limit of 495 twips is 33 pixels at the native scale.
bool wraps(const layout::Control& control)
{
    return control.kind == Kind::Label && control.height >= 495;
}

} // namespace

int Twips::pixels(int twips) const
{
    return static_cast<int>(std::lround(twips / m_twipsPerPixel));
}

// Rounds the edges, not the width, so that controls which touch in twips also touch in pixels. At
// 15 twips a pixel, left 20 and width 20 give edges 1 and 3, a width of 2, and a neighbour at 40
// starts at 3; pixels(20) alone would be 1.
QRect Twips::rect(int left, int top, int width, int height) const
{
    const int x = pixels(left);
    const int y = pixels(top);
    return QRect(x, y, pixels(left + width) - x, pixels(top + height) - y);
}

QSize Twips::size(int width, int height) const
{
    return QSize(pixels(width), pixels(height));
}

QFont titleFont()
{
    QFont font(QStringLiteral("MS Sans Serif"), 24, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QSize neededSize(Kind kind, const QString& text, const QFont& font, int wrapWidth)
{
    const QFontMetrics metrics(font);
    const QStyle* style = QApplication::style();
    // An ampersand marks a shortcut letter and is not drawn, so it must not count towards the
    // width.
    const QSize textSize(metrics.horizontalAdvance(QString(text).remove(QLatin1Char('&'))),
                         metrics.height());
    switch (kind) {
    case Kind::Label:
        // The width returned is the one passed in, so a wrapped label can fail the fit by its
        // height alone. The tall rectangle leaves room for as many lines as the text takes.
        if (wrapWidth > 0)
            return QSize(
                wrapWidth,
                metrics.boundingRect(QRect(0, 0, wrapWidth, 100000), Qt::TextWordWrap, text)
                    .height());
        return textSize;
    case Kind::TextBox:
    case Kind::ReadOnlyTextBox: {
        // A line edit's own margins (2 across, 1 down) and its cursor, inside the style's frame.
        QStyleOptionFrame option;
        option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
        const QSize inner(textSize.width() + 2 * 2 + 1, textSize.height() + 2 * 1);
        return style->sizeFromContents(QStyle::CT_LineEdit, &option, inner);
    }
    case Kind::CheckBox: {
        QStyleOptionButton option;
        option.text = text;
        return style->sizeFromContents(QStyle::CT_CheckBox, &option, textSize);
    }
    case Kind::Button: {
        QStyleOptionButton option;
        option.text = text;
        return style->sizeFromContents(QStyle::CT_PushButton, &option, textSize);
    }
    // Leaves the width of one "x" at each side of the caption.
    case Kind::Frame:
        return QSize(textSize.width() + 2 * metrics.horizontalAdvance(QLatin1Char('x')),
                     textSize.height());
    // These show no text, so a size of zero fits at any scale.
    case Kind::Picture:
    case Kind::Line:
        break;
    }
    return QSize(0, 0);
}

// Calls visit(control, text) for each text that must fit, until visit returns false.
template <typename Visit> bool everyLayoutText(Visit visit)
{
    const std::span<const layout::Control> tables[] = {
        layout::raceWindowControls, layout::betFormControls, layout::aboutWindowControls};
    for (const auto& table : tables) {
        for (const auto& control : table) {
            if (!control.hidden && *control.text != '\0' && !visit(control, control.text))
                return false;
            // Looked up by control name in each table, and also for hidden controls, whose
            // captions are skipped above.
            for (const auto& gameText : layout::widestGameTexts)
                if (qstrcmp(gameText.control, control.name) == 0 && !visit(control, gameText.text))
                    return false;
        }
    }
    return true;
}

bool Twips::textsFit() const
{
    return everyLayoutText([this](const layout::Control& control, const char* text) {
        const QRect box = rect(control.left, control.top, control.width, control.height);
        const QSize needed = neededSize(control.kind, QString::fromUtf8(text), fontOf(control),
                                        wraps(control) ? box.width() : -1);
        return needed.width() <= box.width() && needed.height() <= box.height();
    });
}

// A text that needs 101 pixels in a control of 1200 twips gives the bound 1200 / 100 = 12. At 12
// the control is only 100 pixels wide, so textsFit() refuses, and 11.75 gives at least 102.
Twips Twips::fittingApplicationFont()
{
    // Each one-line text bounds the scale from above by what it needs (a control may come out a
    // pixel short of its twips by rounding); the check then steps down from there, for that
    // rounding and for the labels that wrap.
    constexpr double step = 0.25;
    double bound = nativeTwipsPerPixel;
    everyLayoutText([&bound](const layout::Control& control, const char* text) {
        if (!wraps(control)) {
            const QSize needed = neededSize(control.kind, QString::fromUtf8(text), fontOf(control));
            // A need of 0 or 1 pixel would make the divisor negative or zero, so it sets no bound.
            if (needed.width() > 1)
                bound = std::min(bound, control.width / (needed.width() - 1.0));
            if (needed.height() > 1)
                bound = std::min(bound, control.height / (needed.height() - 1.0));
        }
        // Goes on to the next text, since each of them may lower the bound.
        return true;
    });
    // Rounds down to a multiple of 0.25, for instance 11.9 to 11.75, so the start never exceeds
    // the bound.
    for (double twipsPerPixel = std::floor(bound / step) * step; twipsPerPixel > 4;
         twipsPerPixel -= step) {
        const Twips candidate(twipsPerPixel);
        if (candidate.textsFit())
            return candidate;
    }
    // The floor of the search, returned without a check that the texts fit.
    return Twips(4);
}

void placeWindow(QWidget* window, QWidget* client, const layout::Window& layout, const Twips& twips)
{
    window->setObjectName(QString::fromUtf8(layout.name));
    window->setWindowTitle(QString::fromUtf8(layout.caption));
    const QSize size = twips.size(layout.width, layout.height);
    // A window that is its own client stays resizable; a separate client gets a fixed size, and
    // the window around it adds its menu bar.
    if (client == window)
        window->resize(size);
    else
        client->setFixedSize(size);
    window->move(twips.pixels(layout.left), twips.pixels(layout.top));
}

// The widgets belong to their Qt parents, and the hash only points to them. Names must be unique
// within a table: a repeated one replaces the earlier entry, and that widget can no longer be
// looked up here.
QHash<QString, QWidget*> buildControls(QWidget* client, std::span<const layout::Control> controls,
                                       const Twips& twips)
{
    QHash<QString, QWidget*> built;
    QWidget* frame = nullptr;
    for (const auto& control : controls) {
        // Qt places a child relative to its parent, so the position of a control in the frame
        // counts from the frame's corner. Before a frame has been created, such a control lands on
        // the client.
        QWidget* parent = control.inFrame && frame ? frame : client;
        const QString text = QString::fromUtf8(control.text);
        QWidget* widget = nullptr;
        switch (control.kind) {
        case Kind::Label: {
            auto* label = new QLabel(text, parent);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(wraps(control));
            label->setAlignment((control.centred ? Qt::AlignHCenter : Qt::AlignLeft) |
                                Qt::AlignTop);
            widget = label;
            break;
        }
        case Kind::TextBox:
        case Kind::ReadOnlyTextBox: {
            auto* edit = new QLineEdit(text, parent);
            edit->setReadOnly(control.kind == Kind::ReadOnlyTextBox);
            edit->setMaxLength(std::numeric_limits<int>::max()); // no limit of its own
            // A text longer than the box then shows its beginning, not its end.
            edit->setCursorPosition(0);
            widget = edit;
            break;
        }
        case Kind::CheckBox:
            widget = new QCheckBox(text, parent);
            break;
        case Kind::Picture: {
            auto* picture = new QLabel(parent);
            picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // A QLabel takes no focus by default; this lets the player reach the picture by Tab or
            // click.
            picture->setFocusPolicy(Qt::StrongFocus);
            widget = picture;
            break;
        }
        case Kind::Frame:
            widget = frame = new QGroupBox(text, parent);
            break;
        case Kind::Button: {
            auto* button = new QPushButton(text, parent);
            // Otherwise a button in a dialog could become the default one and be pressed by the
            // Enter key.
            button->setAutoDefault(false);
            button->setDefault(false);
            widget = button;
            break;
        }
        case Kind::Line:
            widget = new LineControl(parent);
            break;
        }
        widget->setObjectName(QString::fromUtf8(control.name));
        if (control.font != layout::Font::Default)
            widget->setFont(fontOf(control));
        // A line's thickness may round to 0 pixels, which would make it vanish, so each side is at
        // least 1.
        if (control.kind == Kind::Line)
            widget->setGeometry(twips.pixels(control.left), twips.pixels(control.top),
                                std::max(1, twips.pixels(control.width)),
                                std::max(1, twips.pixels(control.height)));
        else
            widget->setGeometry(
                twips.rect(control.left, control.top, control.width, control.height));
        // An explicitly hidden child stays hidden when its window is shown later; a visible one
        // appears together with the window.
        widget->setVisible(!control.hidden);
        built.insert(widget->objectName(), widget);
    }
    return built;
}

// Sized in device pixels to stay sharp on dense screens: at 12 twips a pixel and a ratio of 2 the
// factor is 15 / 12 * 2 = 2.5, which makes the pixmap 273 by 318.
QPixmap horsePicture(const Twips& twips, qreal devicePixelRatio)
{
    const double scale = nativeTwipsPerPixel / twips.twipsPerPixel() * devicePixelRatio;
    QPixmap pixmap(QSize(static_cast<int>(std::lround(pictureWidth * scale)),
                         static_cast<int>(std::lround(pictureHeight * scale))));
    // A new pixmap's contents are undefined, so it is filled before the drawing goes on top.
    pixmap.fill(QColor(247, 239, 239));
    QSvgRenderer renderer(QStringLiteral(":/resources/horse.svg"));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    // Set only after painting, so that the renderer fills the pixmap in device pixels; from here
    // on Qt shows it at its logical size.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

void showMessageBox(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Canterly"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("message"));
    box.setTextFormat(Qt::PlainText);
    // Runs an event loop of its own, so timers go on firing and their handlers can run before this
    // call returns.
    box.exec();
    if (parent) // the keyboard goes back to the window the box stood over
        parent->activateWindow();
}

// The timer belongs to the parent and is already running on return; its first tick can come only
// once control is back in the event loop, so the caller has time to connect it.
QTimer* startPreciseTimer(QObject* parent, const char* name, int intervalMs)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromUtf8(name));
    timer->setTimerType(Qt::PreciseTimer);
    timer->start(intervalMs);
    return timer;
}

} // namespace canterly
