#include "aboutwindow.h"

#include "controls.h"
#include "windowsize.h"

#include <QPushButton>

namespace canterly {

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent), m_twips(Twips::nativeTwipsPerPixel)
{
    nameWindow(this, layout::about::window);
    m_twips = fitWindow(this, this, layout::about::window, 0, Fitting::Opening);
    m_built = buildControls(this, layout::about::controls, m_twips);
    m_done = m_built.get<layout::about::Done>();
    connect(m_done, &QPushButton::clicked, this, &QWidget::hide);
    m_exit = addQuitShortcut(this);
}

void AboutWindow::fitToScreen()
{
    m_twips = fitWindow(this, this, layout::about::window, 0, Fitting::Again);
    m_built.place(m_twips);
}

} // namespace canterly
