#include "aboutwindow.h"

#include "controls.h"

#include <QPushButton>

namespace canterly {

AboutWindow::AboutWindow(const Twips& twips, QWidget* parent) : QWidget(parent)
{
    placeWindow(this, this, layout::about::window, twips);
    m_done = buildControls(this, layout::about::controls, twips).get<layout::about::Done>();
    connect(m_done, &QPushButton::clicked, this, &QWidget::hide);
    m_exit = addQuitShortcut(this);
}

} // namespace canterly
