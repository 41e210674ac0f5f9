#pragma once

#include "windows/fittedwindow.h"

#include <QMainWindow>
#include <QPixmap>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;

namespace canterly {

// The race window: two lanes with a horse each, the finish line, the bet, odds, result and
// score, and the menu. Its timer and its events are connected by GameWindows. Where its client
// scrolls (layout/windowsize.h), the control that takes the focus is scrolled into view, and so
// is the row with the bet, the odds, what happened and the score once a race is over.
class RaceWindow final : public FittedWindow<QMainWindow>
{
    Q_OBJECT

public:
    // The controls that the game shows its values in, by their names in the layout.
    struct Controls
    {
        QLabel* Racing;
        QLabel* Odds;
        QLabel* Label4;
        QLabel* Label5;
        QLineEdit* Text1;
        QLineEdit* Text2;
        QLineEdit* Money;
        QLabel* pHorse1;
        QLabel* pHorse2;
    };

    // Opens fitted to the screen at its layout's place (see windowsize.h). It takes over its
    // timer, which runs from the program's start, before the window is made (startRaceTimer).
    explicit RaceWindow(QTimer& timer, QWidget* parent = nullptr);

    // Starts the race window's 100 ms timer.
    static QTimer* startRaceTimer(QObject* parent);

    // The height that the menu bar takes above the client area, whatever the twips scale.
    int menuBarHeight() const;

    const Controls& controls() const { return m_controls; }
    QLabel* horse(int number) const
    {
        return number == 1 ? m_controls.pHorse1 : m_controls.pHorse2;
    }
    // Moves a horse's picture to this left edge, in twips, at any scale the window takes.
    void moveHorse(int number, float left);
    QAction* exitAction() const { return m_exit; }
    QAction* playAgainAction() const { return m_playAgain; }
    QAction* aboutAction() const { return m_about; }
    QTimer* timer() const { return m_timer; }

Q_SIGNALS:
    void scoreClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The horses where they stood, at the new scale.
    void fitted() override;

private:
    // The action built for a row of layout::race::menus.
    QAction* menuItem(const layout::MenuItem& item) const;
    // The scroll area that the client is in, if it scrolls.
    QScrollArea* scroller() const;
    // Scrolls the client so that this rectangle of it is in view, where it scrolls.
    void scrollIntoView(const QRect& rect) const;
    void scrollIntoView(const QWidget* control) const;
    void scrollResultRowIntoView() const;

    void focusFirstControl();
    void drawHorses();

    Controls m_controls{};
    float m_horseLeft[2] = {layout::race::pHorse1.place.left, layout::race::pHorse2.place.left};
    double m_horsesDrawnAt = 0; // the twips per pixel of the pictures shown
    std::vector<std::pair<const layout::MenuItem*, QAction*>> m_menuItems;
    QAction* m_exit = nullptr;
    QAction* m_playAgain = nullptr;
    QAction* m_about = nullptr;
    QTimer* m_timer = nullptr;
};

// The horse picture at the program's scale, for the given device pixel ratio.
QPixmap horsePicture(const LayoutScale& twips, qreal devicePixelRatio);

} // namespace canterly
