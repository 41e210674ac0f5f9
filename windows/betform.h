#pragma once

#include "windows/fittedwindow.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace canterly {

// The betting window: the odds of the coming race, the stake and the two boxes that place the bet.
class BetForm final : public FittedWindow<QWidget>
{
    Q_OBJECT

public:
    // The controls that the game shows its values in, by their names in the layout.
    struct Controls
    {
        QCheckBox* win1;
        QCheckBox* win2;
        QLineEdit* bet;
        QLabel* horse1odd;
        QLabel* horse2odd;
        QLabel* Choose;
        QLabel* OutOf;
    };

    // Opens fitted to the screen at its layout's place (see windowsize.h).
    explicit BetForm(QWidget* parent = nullptr);

    const Controls& controls() const { return m_controls; }
    QCheckBox* horseBox(int number) const
    {
        return number == 1 ? m_controls.win1 : m_controls.win2;
    }
    QTimer* timer() const { return m_timer; }
    // The standard Quit key, which ends the game from this window too.
    QAction* exitAction() const { return m_exit; }

private:
    Controls m_controls{};
    QTimer* m_timer = nullptr;
    QAction* m_exit = nullptr;
};

} // namespace canterly
