#pragma once

#include "layout/controls.h"
#include "layout/layout.h"
#include "layout/layoutscale.h"
#include "layout/windowsize.h"

#include <functional>

class QWidget;

namespace canterly {

// What each of the game's windows does to stand fitted on its screen, by the rules of
// windowsize.h: it is named after its layout, fitted as it opens and given the layout's controls
// at that scale; fitted again when the screens change; and fitted once more as it first shows
// when the desktop's frame turned out other than the guess it was fitted with.
class ScreenFit
{
public:
    // The height of the window's menu bar, asked at every fit.
    using MenuBarHeight = std::function<int()>;

    // Fits the window as it opens and builds the layout's controls on its client area: the
    // window itself, or its central widget, whose menu bar is then built already.
    void open(QWidget* window, QWidget* client, const layout::Window& layout,
              layout::Controls controls, MenuBarHeight menuBarHeight = {});
    // Fits the window again to the screen it stands on, and places the controls at the scale.
    void fitAgain(Fitting fitting = Fitting::Again);
    // From the window's showEvent: fits it again when the frame is not the one it was fitted
    // with, and tells whether it did.
    bool showing();

    const LayoutScale& scale() const { return m_fit.scale; }
    const BuiltControls& controls() const { return m_built; }

private:
    int menuBarHeight() const { return m_menuBarHeight ? m_menuBarHeight() : 0; }

    QWidget* m_window = nullptr;
    QWidget* m_client = nullptr;
    const layout::Window* m_layout = nullptr;
    MenuBarHeight m_menuBarHeight;
    Fit m_fit{LayoutScale(LayoutScale::nativeTwipsPerPixel), {}};
    BuiltControls m_built;
};

} // namespace canterly
