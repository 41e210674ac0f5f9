#pragma once

#include <QHash>
#include <QMainWindow>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace canterly {

class Twips;

// The race window: two lanes with a horse each, the finish line, the bet, odds, result and
// score, and the menu. Its timer and its events are connected by GameWindows.
class RaceWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit RaceWindow(const Twips& twips, QWidget* parent = nullptr);

    QLabel* label(const char* name) const;
    QLineEdit* textBox(const char* name) const;
    QLabel* horse(int number) const;
    QAction* exitAction() const { return m_exit; }
    QAction* playAgainAction() const { return m_playAgain; }
    QAction* aboutAction() const { return m_about; }
    QTimer* timer() const { return m_timer; }
    const Twips& twips() const { return m_twips; }

Q_SIGNALS:
    void scoreClicked();
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const Twips& m_twips;
    QHash<QString, QWidget*> m_controls;
    QAction* m_exit = nullptr;
    QAction* m_playAgain = nullptr;
    QAction* m_about = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace canterly
