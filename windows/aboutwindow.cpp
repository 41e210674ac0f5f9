#include "windows/aboutwindow.h"

#include "accessibility/spokenlabel.h"
#include "layout/controls.h"

#include <QPushButton>
#include <QStringList>

namespace canterly {

AboutWindow::AboutWindow(QWidget* parent) : FittedWindow(parent)
{
    m_fit.open(this, this, layout::about::window, layout::about::controls);
    m_done = m_fit.controls().get<layout::about::Done>();
    // The window's text as the label of its Done button, which has the focus when the window
    // opens: Orca says a frame's name and its focused control, not the labels in it, and shows
    // the control's label on the braille line.
    QStringList text;
    for (const layout::Control* control : layout::about::controls) {
        // The title is the window's name, which is said already.
        if (control->kind == layout::Kind::Label &&
            QLatin1String(control->text) != QLatin1String(layout::about::window.caption))
            text << QString::fromUtf8(control->text);
    }
    presentSpokenLabels();
    setSpokenLabel(m_done, text.join(QLatin1Char(' ')));
    m_done->setFocus();
    connect(m_done, &QPushButton::clicked, this, &QWidget::hide);
    m_exit = addQuitShortcut(this);
}

} // namespace canterly
