#include "twips.h"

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

// Calls visit(control, text) for each text that must fit, until visit returns false.
template <typename Visit> bool everyLayoutText(Visit visit)
{
    struct Table
    {
        layout::Controls controls;
        bool showsGameValues;
    };
    // The About window shows no game value, although some of its controls share their names
    // with controls that do.
    for (const Table& table :
         {Table{layout::race::controls, true}, Table{layout::bet::controls, true},
          Table{layout::about::controls, false}}) {
        for (const layout::Control* control : table.controls) {
            if (!control->hidden && *control->text != '\0' && !visit(*control, control->text))
                return false;
            if (!table.showsGameValues)
                continue;
            for (const auto& gameText : layout::widestGameTexts)
                if (qstrcmp(gameText.control, control->name) == 0 &&
                    !visit(*control, gameText.text))
                    return false;
        }
    }
    return true;
}

} // namespace

int Twips::pixels(int twips) const
{
    return static_cast<int>(std::lround(twips / m_twipsPerPixel));
}

QRect Twips::rect(const layout::Place& place) const
{
    const int x = pixels(place.left);
    const int y = pixels(place.top);
    return QRect(x, y, pixels(place.left + place.width) - x, pixels(place.top + place.height) - y);
}

QSize Twips::size(int width, int height) const
{
    return QSize(pixels(width), pixels(height));
}

bool Twips::textsFit() const
{
    return everyLayoutText([this](const layout::Control& control, const char* text) {
        const QRect box = rect(control.place);
        const QSize needed = neededSize(control.kind, QString::fromUtf8(text), font(control.font),
                                        control.wraps ? box.width() : -1);
        return needed.width() <= box.width() && needed.height() <= box.height();
    });
}

QFont Twips::font(layout::Font which) const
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

Twips Twips::fitting(double fontScale, double maxTwipsPerPixel)
{
    const Twips fonts(nativeTwipsPerPixel, fontScale);
    // Each text is measured once: what a one-line text needs does not depend on the scale; a
    // label that wraps is measured again at each scale's width.
    struct Measured
    {
        const layout::Control* control;
        QString text;
        QFont font;
        QSize needed; // one-line texts only
    };
    std::vector<Measured> texts;
    everyLayoutText([&texts, &fonts](const layout::Control& control, const char* text) {
        Measured measured{&control, QString::fromUtf8(text), fonts.font(control.font), QSize()};
        if (!control.wraps)
            measured.needed = neededSize(control.kind, measured.text, measured.font);
        texts.push_back(std::move(measured));
        return true;
    });

    // Each one-line text bounds the scale from above by what it needs (a control may come out a
    // pixel short of its twips by rounding); the check then steps down from there, for that
    // rounding and for the labels that wrap.
    constexpr double step = 0.25;
    double bound = maxTwipsPerPixel;
    for (const Measured& measured : texts) {
        if (measured.control->wraps)
            continue;
        const layout::Place& place = measured.control->place;
        if (measured.needed.width() > 1)
            bound = std::min(bound, place.width / (measured.needed.width() - 1.0));
        if (measured.needed.height() > 1)
            bound = std::min(bound, place.height / (measured.needed.height() - 1.0));
    }
    for (double twipsPerPixel = std::floor(bound / step) * step; twipsPerPixel > 4;
         twipsPerPixel -= step) {
        const Twips candidate(twipsPerPixel, fontScale);
        const bool fits = std::all_of(texts.begin(), texts.end(), [&candidate](const Measured& m) {
            const QRect box = candidate.rect(m.control->place);
            const QSize needed = m.control->wraps
                                     ? neededSize(m.control->kind, m.text, m.font, box.width())
                                     : m.needed;
            return needed.width() <= box.width() && needed.height() <= box.height();
        });
        if (fits)
            return candidate;
    }
    return Twips(4, fontScale);
}

} // namespace canterly
