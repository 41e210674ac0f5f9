#include "aboutwindow.h"

#include "layout.h"
#include "toolkit.h"

#include <QPushButton>

namespace canterly {

AboutWindow::AboutWindow(const Twips& twips, QWidget* parent) : QWidget(parent)
{
    const auto& window = layout::aboutWindow;
    setObjectName(QString::fromUtf8(window.name));
    setWindowTitle(QString::fromUtf8(window.caption));
    resize(twips.size(window.width, window.height));
    const auto controls = buildControls(this, layout::aboutWindowControls, twips);
    m_done = qobject_cast<QPushButton*>(controls.value(QStringLiteral("Done")));
    connect(m_done, &QPushButton::clicked, this, &QWidget::hide);
    move(twips.pixels(window.left), twips.pixels(window.top));
}

} // namespace canterly
