#pragma once

#include <QObject>
#include <QPointer>
#include <initializer_list>
#include <vector>

class QWidget;

namespace canterly {

// Workaround (Qt 6.4.2): drops the input that Qt delivers to a window after it was hidden.
// Re-check when Qt changes.
// Drops the player's input for a window that is hidden. Qt still delivers key and mouse events
// that were queued for a window before it was hidden (the machine was busy, or two presses came
// within a millisecond), and the player can no longer see what they would change.
class HiddenWindowInputFilter final : public QObject
{
public:
    // Watches the given top-level windows, for the life of this object.
    HiddenWindowInputFilter(std::initializer_list<QWidget*> windows, QObject* parent = nullptr);

    void watch(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPointer<QWidget>> m_windows;
};

} // namespace canterly
