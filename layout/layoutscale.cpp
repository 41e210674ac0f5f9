#include "layout/layoutscale.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <vector>

namespace canterly {
namespace {

using layout::Kind;

// The size in pixels that a control of this kind needs to show the text whole; for a label
// that wraps, the width is the given one and the height what the wrapped lines need.
QSize neededSize(Kind kind, const QString& text, const QFont& font, int wrapWidth = -1)
{
    const QFontMetrics metrics(font);
    const QStyle* style = QApplication::style();
    const QSize textSize(metrics.horizontalAdvance(QString(text).remove(QLatin1Char('&'))),
                         metrics.height());
    switch (kind) {
    case Kind::Label:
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
        // The caption with the button's margins; left without a text, the option leaves out the
        // smallest width that some styles prefer for a button with one, which no caption needs.
        QStyleOptionButton option;
        return style->sizeFromContents(QStyle::CT_PushButton, &option, textSize);
    }
    case Kind::Frame:
        return QSize(textSize.width() + 2 * metrics.horizontalAdvance(QLatin1Char('x')),
                     textSize.height());
    case Kind::Picture:
    case Kind::Line:
        break;
    }
    return QSize(0, 0);
}

// A text that must fit its control, in the control's font, and what it needs on one line.
struct Measured
{
    const layout::Control* control;
    QString text;
    QFont font;
    QSize oneLine; // not measured for a label that wraps, which needs what its width makes it
};

// Every caption of the layouts and every usual game text, each measured once in its control's
// font at the scale's font size: what a one-line text needs does not depend on the scale.
std::vector<Measured> measureTexts(const LayoutScale& fonts)
{
    struct Table
    {
        layout::Controls controls;
        bool showsGameValues;
    };
    std::vector<Measured> texts;
    const auto add = [&](const layout::Control& control, const char* text) {
        Measured measured{&control, QString::fromUtf8(text), fonts.font(control.font), QSize()};
        if (!control.wraps)
            measured.oneLine = neededSize(control.kind, measured.text, measured.font);
        texts.push_back(std::move(measured));
    };
    // The About window shows no game value, although some of its controls share their names
    // with controls that do.
    for (const Table& table :
         {Table{layout::race::controls, true}, Table{layout::bet::controls, true},
          Table{layout::about::controls, false}}) {
        for (const layout::Control* control : table.controls) {
            if (!control->hidden && *control->text != '\0')
                add(*control, control->text);
            if (!table.showsGameValues)
                continue;
            for (const auto& gameText : layout::widestGameTexts)
                if (qstrcmp(gameText.control, control->name) == 0)
                    add(*control, gameText.text);
        }
    }
    return texts;
}

// Whether every text fits its control at this scale.
bool allFit(const LayoutScale& twips, const std::vector<Measured>& texts)
{
    return std::all_of(texts.begin(), texts.end(), [&twips](const Measured& measured) {
        const QRect box = twips.rect(measured.control->place);
        const QSize needed =
            measured.control->wraps
                ? neededSize(measured.control->kind, measured.text, measured.font, box.width())
                : measured.oneLine;
        return needed.width() <= box.width() && needed.height() <= box.height();
    });
}

} // namespace

int LayoutScale::pixels(int twips) const
{
    return static_cast<int>(std::lround(twips / m_twipsPerPixel));
}

QRect LayoutScale::rect(const layout::Place& place) const
{
    const int x = pixels(place.left);
    const int y = pixels(place.top);
    return QRect(x, y, pixels(place.left + place.width) - x, pixels(place.top + place.height) - y);
}

QSize LayoutScale::size(int width, int height) const
{
    return QSize(pixels(width), pixels(height));
}

bool LayoutScale::textsFit() const
{
    return allFit(*this, measureTexts(*this));
}

QFont LayoutScale::font(layout::Font which) const
{
    QFont font = QApplication::font();
    if (which == layout::Font::Title) {
        font = QFont(QStringLiteral("MS Sans Serif"), 24, QFont::Bold);
        font.setStyleHint(QFont::SansSerif);
    }
    if (m_fontScale == 1)
        return font;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * m_fontScale);
    else
        font.setPixelSize(
            std::max(1, static_cast<int>(std::lround(font.pixelSize() * m_fontScale))));
    return font;
}

LayoutScale LayoutScale::fitting(double fontScale, double maxTwipsPerPixel)
{
    const std::vector<Measured> texts = measureTexts(LayoutScale(nativeTwipsPerPixel, fontScale));
    // Each one-line text bounds the scale from above by what it needs (a control may come out a
    // pixel short of its twips by rounding); the check then steps down from there, for that
    // rounding and for the labels that wrap.
    constexpr double step = 0.25;
    double bound = maxTwipsPerPixel;
    for (const Measured& measured : texts) {
        const layout::Place& place = measured.control->place;
        if (measured.oneLine.width() > 1)
            bound = std::min(bound, place.width / (measured.oneLine.width() - 1.0));
        if (measured.oneLine.height() > 1)
            bound = std::min(bound, place.height / (measured.oneLine.height() - 1.0));
    }
    for (double twipsPerPixel = std::floor(bound / step) * step; twipsPerPixel > 4;
         twipsPerPixel -= step) {
        const LayoutScale candidate(twipsPerPixel, fontScale);
        if (allFit(candidate, texts))
            return candidate;
    }
    return LayoutScale(4, fontScale);
}

} // namespace canterly
