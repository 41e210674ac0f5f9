#include "aboutwindow.h"

#include "controls.h"

#include <QPushButton>

namespace canterly {

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent)
{
    m_fit.open(this, this, layout::about::window, layout::about::controls);
    m_done = m_fit.controls().get<layout::about::Done>();
    connect(m_done, &QPushButton::clicked, this, &QWidget::hide);
    m_exit = addQuitShortcut(this);
}

void AboutWindow::fitToScreen(Fitting fitting)
{
    m_fit.fitAgain(fitting);
}

void AboutWindow::showEvent(QShowEvent* event)
{
    m_fit.showing();
    QWidget::showEvent(event);
}

} // namespace canterly
