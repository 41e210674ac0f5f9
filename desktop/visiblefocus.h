#pragma once

#include <QObject>

namespace canterly {

// Makes the keyboard focus visible in every window of the program from the moment it is shown,
// as it is after a Tab. Qt's styles (Fusion among them) draw the focus frame only in a window
// that has seen the focus move by the keyboard (Qt::WA_KeyboardFocusChange); a window that
// opens with the focus on a horse box would otherwise hide which box Space ticks. While it
// lives, every top-level widget is marked so as it is shown, whenever it is shown.
class VisibleFocus final : public QObject
{
    Q_OBJECT

public:
    explicit VisibleFocus(QObject* parent = nullptr);
    ~VisibleFocus() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace canterly
