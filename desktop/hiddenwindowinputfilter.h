#pragma once

#include <QObject>
#include <QPointer>
#include <initializer_list>
#include <vector>

class QWidget;

namespace canterly {

// A rule of the game's design: a hidden window takes no input. Qt delivers the key and mouse
// events that were queued for a window before it was hidden (the machine was busy, or two
// presses came within a millisecond), as any event queue does; the player can no longer see
// what they would change, so they are dropped here.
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
