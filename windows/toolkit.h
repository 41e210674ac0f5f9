#pragma once

#include "layout.h"

#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <span>

class QFont;
class QTimer;
class QObject;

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
    QRect rect(int left, int top, int width, int height) const;
    QSize size(int width, int height) const;

    // Whether every text of the layouts fits its control at this scale.
    bool textsFit() const;

private:
    double m_twipsPerPixel;
};

QFont titleFont();

// Names and captions a top-level window, moves it to its place and gives its client area, which
// may be the window itself, the layout's size.
void placeWindow(QWidget* window, QWidget* client, const layout::Window& layout,
                 const Twips& twips);

// Creates the controls of one layout table on the client widget, named and placed; controls
// marked as in the frame go into the frame, which must come first in the table.
QHash<QString, QWidget*> buildControls(QWidget* client, std::span<const layout::Control> controls,
                                       const Twips& twips);

// The size in pixels that a control of this kind needs to show the text whole; for a label
// that wraps, the width is the given one and the height what the wrapped lines need.
QSize neededSize(layout::Kind kind, const QString& text, const QFont& font, int wrapWidth = -1);

// The horse picture at the program's scale, for the given device pixel ratio.
QPixmap horsePicture(const Twips& twips, qreal devicePixelRatio);

// A modal box with the text, one OK button, no icon and the title "Canterly"; returns once the
// player has dismissed it.
void showMessageBox(QWidget* parent, const QString& text);

// A timer with the given interval that keeps it as closely as the platform allows.
QTimer* startPreciseTimer(QObject* parent, const char* name, int intervalMs);

} // namespace canterly
