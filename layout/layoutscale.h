#pragma once

#include "layout/layout.h"

#include <QFont>
#include <QRect>
#include <QSize>

namespace canterly {

// Maps twips to Qt's logical pixels by one scale for the whole program, and gives the controls
// their fonts: the application's and the title font, both at one size relative to their usual.
class LayoutScale
{
public:
    // The layouts were drawn at 15 twips a pixel for a narrow font; Qt's usual fonts are wider,
    // so this picks the largest scale, at most 15 twips a pixel, at which every caption of the
    // layout and every usual game text fits its control in the application's font and style.
    static LayoutScale fittingApplicationFont() { return fitting(1, nativeTwipsPerPixel); }
    // The same for the controls' fonts at fontScale times their usual size, and a scale of at
    // most maxTwipsPerPixel.
    static LayoutScale fitting(double fontScale, double maxTwipsPerPixel);

    static constexpr double nativeTwipsPerPixel = 15;

    explicit LayoutScale(double twipsPerPixel, double fontScale = 1)
        : m_twipsPerPixel(twipsPerPixel), m_fontScale(fontScale)
    {
    }

    double twipsPerPixel() const { return m_twipsPerPixel; }
    // The size of the controls' fonts relative to their usual size: 1 unless the windows had to
    // be made smaller to fit a small screen.
    double fontScale() const { return m_fontScale; }
    // The application's font or the title font, at this font scale.
    QFont font(layout::Font font) const;
    int pixels(int twips) const;
    QRect rect(const layout::Place& place) const;
    QSize size(int width, int height) const;

    // Whether every text of the layouts fits its control at this scale.
    bool textsFit() const;

private:
    double m_twipsPerPixel;
    double m_fontScale;
};

} // namespace canterly
