#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QFocusFrame;
class QPalette;
class QStyle;
class QWidget;

namespace canterly {

// The contrast ratio between two colours by their relative luminance, as WCAG 2 defines both:
// from 1 (the same) to 21 (black and white).
double contrastRatio(const QColor& first, const QColor& second);

// What a focus indicator and a control's border need against the colours beside them.
constexpr double indicatorContrast = 3.0;

// The colour of the focus frame in this palette: its highlight, darkened on a light window
// (lightened on a dark one) until it stands out from the window, the text boxes' base and the
// buttons by at least indicatorContrast, with half a step to spare; the window's text colour
// where no shade does.
QColor focusFrameColor(const QPalette& palette);
// The colour of a check box's square: the style's shade of the window, darkened or lightened
// in the same way against the window and the square's base; in a high-contrast palette
// (isHighContrast()) the text's colour, at 21:1.
QColor checkBoxBorderColor(const QPalette& palette);
// The edge of a text box in a high-contrast palette: the text's colour, where the style's own
// shade of the window would be faint (2:1) or none (black on black). None in the other palettes,
// which keep the style's.
std::optional<QColor> textBoxEdgeColor(const QPalette& palette);

// Makes the keyboard focus visible in every window of the program from the moment it is shown,
// as it is after a Tab, and plain to see. Qt's styles (Fusion among them) draw the focus frame
// only in a window that has seen the focus move by the keyboard (Qt::WA_KeyboardFocusChange); a
// window that opens with the focus on a horse box would otherwise hide which box Space ticks.
// While it lives, every top-level widget is marked so as it is shown, whenever it is shown.
// Fusion's own frames are faint (below 2:1 on its light window), so the focused control also
// gets a solid frame of focusFrameColor() around it, the check boxes' squares a border of
// checkBoxBorderColor(), and in high contrast the text boxes an edge of textBoxEdgeColor().
class VisibleFocus final : public QObject
{
    Q_OBJECT

public:
    explicit VisibleFocus(QObject* parent = nullptr);
    ~VisibleFocus() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focused);
    void placeFrame();

    QPointer<QWidget> m_focused; // the control that the frame is around
    QPointer<QFocusFrame> m_frame;
    std::unique_ptr<QStyle> m_checkBoxStyle;
};

} // namespace canterly
