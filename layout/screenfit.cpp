#include "layout/screenfit.h"

#include <utility>

namespace canterly {

void ScreenFit::open(QWidget* window, QWidget* client, const layout::Window& layout,
                     layout::Controls controls, MenuBarHeight menuBarHeight)
{
    m_window = window;
    m_client = client;
    m_layout = &layout;
    m_menuBarHeight = std::move(menuBarHeight);
    nameWindow(window, layout);
    m_fit = fitWindow(window, client, layout, this->menuBarHeight(), Fitting::Opening);
    m_built = buildControls(client, controls, m_fit.scale);
}

void ScreenFit::fitAgain(Fitting fitting)
{
    const bool shown = m_fit.shown;
    m_fit = fitWindow(m_window, m_client, *m_layout, menuBarHeight(), fitting);
    m_fit.shown = shown;
    m_built.place(m_fit.scale);
}

bool ScreenFit::showing()
{
    // Fitted while no window had shown, with a guess of the desktop's frame.
    const bool refit = frameChanged(m_window, m_fit);
    if (refit)
        fitAgain(refitting(m_fit));
    m_fit.shown = true;
    return refit;
}

} // namespace canterly
