#pragma once

#include "layout/layoutscale.h"
#include "layout/screenfit.h"
#include "layout/windowsize.h"

class QShowEvent;

namespace canterly {

// One of the game's windows, Base being QWidget or QMainWindow, standing fitted on its screen
// through its ScreenFit: fitted again when the screens change (fitToScreen) and as it shows
// when the desktop's frame was not the one it was fitted with. The window opens m_fit itself.
template <typename Base> class FittedWindow : public Base
{
public:
    using Base::Base;

    // Fits the window again to the screen it stands on.
    void fitToScreen(Fitting fitting = Fitting::Again)
    {
        m_fit.fitAgain(fitting);
        fitted();
    }
    const LayoutScale& scale() const { return m_fit.scale(); }

protected:
    void showEvent(QShowEvent* event) override
    {
        if (m_fit.showing())
            fitted();
        Base::showEvent(event);
    }
    // After each fit again: what the window places beyond its layout's controls.
    virtual void fitted() {}

    ScreenFit m_fit;
};

} // namespace canterly
