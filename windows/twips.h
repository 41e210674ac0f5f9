#pragma once

#include "layout.h"

#include <QFont>
#include <QRect>
#include <QSize>

namespace canterly {

// Maps twips to Qt's logical pixels by one scale for the whole program.
class Twips
{
public:
    // The layouts were drawn at 15 twips a pixel for a narrow font; Qt's usual fonts are wider,
    // so this picks the largest scale, at most 15 twips a pixel, at which every caption of the
    // layout and every usual game text fits its control in the application's font and style.
    static Twips fittingApplicationFont();

    explicit Twips(double twipsPerPixel) : m_twipsPerPixel(twipsPerPixel) {}

    double twipsPerPixel() const { return m_twipsPerPixel; }
    int pixels(int twips) const;
    QRect rect(const layout::Place& place) const;
    QSize size(int width, int height) const;

    // Whether every text of the layouts fits its control at this scale.
    bool textsFit() const;

private:
    double m_twipsPerPixel;
};

// The font a control's text is drawn in: the application's, or the title font. The scale is
// fitted to these fonts.
QFont controlFont(const layout::Control& control);

} // namespace canterly
