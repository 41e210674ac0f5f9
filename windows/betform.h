#pragma once

#include <QHash>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace canterly {

class Twips;

// The betting window: the odds of the coming race, the stake and the two boxes that place the bet.
class BetForm final : public QWidget
{
    Q_OBJECT

public:
    explicit BetForm(const Twips& twips, QWidget* parent = nullptr);

    QLabel* label(const char* name) const;
    QCheckBox* horseBox(int number) const;
    QLineEdit* stakeBox() const;
    QTimer* timer() const { return m_timer; }

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QHash<QString, QWidget*> m_controls;
    QTimer* m_timer = nullptr;
};

} // namespace canterly
