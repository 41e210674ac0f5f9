#include "aboutwindow.h"

#include "controls.h"
#include "windowsize.h"

#include <QPushButton>

namespace canterly {

AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent), m_fit{LayoutScale(LayoutScale::nativeTwipsPerPixel), {}}
{
    nameWindow(this, layout::about::window);
    m_fit = fitWindow(this, this, layout::about::window, 0, Fitting::Opening);
    m_built = buildControls(this, layout::about::controls, m_fit.scale);
    m_done = m_built.get<layout::about::Done>();
    connect(m_done, &QPushButton::clicked, this, &QWidget::hide);
    m_exit = addQuitShortcut(this);
}

void AboutWindow::fitToScreen(Fitting fitting)
{
    const bool shown = m_fit.shown;
    m_fit = fitWindow(this, this, layout::about::window, 0, fitting);
    m_fit.shown = shown;
    m_built.place(m_fit.scale);
}

void AboutWindow::showEvent(QShowEvent* event)
{
    // Fitted while no window had shown, with a guess of the desktop's frame.
    if (frameChanged(this, m_fit))
        fitToScreen(refitting(m_fit));
    m_fit.shown = true;
    QWidget::showEvent(event);
}

} // namespace canterly
