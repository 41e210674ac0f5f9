#include "aboutwindow.h"

#include "layout.h"
#include "toolkit.h"

#include <QPushButton>

namespace canterly {

AboutWindow::AboutWindow(const Twips& twips, QWidget* parent) : QWidget(parent)
{
    placeWindow(this, this, layout::aboutWindow, twips);
    const auto controls = buildControls(this, layout::aboutWindowControls, twips);
    m_done = qobject_cast<QPushButton*>(controls.value(QStringLiteral("Done")));
    connect(m_done, &QPushButton::clicked, this, &QWidget::hide);
}

} // namespace canterly
