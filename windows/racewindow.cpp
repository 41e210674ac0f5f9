/*
 * Builds the race window from its layout table and turns user input into signals. The constructor
 * creates the menu and controls and starts the timer, and label(), textBox() and horse() then find
 * controls by name in the hash that buildControls() returned. Clicks on the score box and attempts
 * to close the window leave as signals; this class acts on neither itself.
 */
#include "racewindow.h"

#include "layout.h"
#include "toolkit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>

namespace canterly {

// Only a reference to twips is kept and showEvent() reads it later, so the caller's object must
// outlive the window.
RaceWindow::RaceWindow(const Twips& twips, QWidget* parent) : QMainWindow(parent), m_twips(twips)
{
    auto* file = menuBar()->addMenu(tr("F&ile"));
    file->setObjectName(QStringLiteral("mnuFile"));
    m_exit = file->addAction(tr("E&xit"));
    m_exit->setObjectName(QStringLiteral("mnuFileExt"));
    m_playAgain = file->addAction(tr("Play again"));
    m_playAgain->setObjectName(QStringLiteral("mnuFilePagain"));
    auto* help = menuBar()->addMenu(tr("Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    m_about = help->addAction(tr("About"));
    m_about->setObjectName(QStringLiteral("mnuFileAbout"));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    placeWindow(this, client, layout::raceWindow, twips);
    // Must come before the first horse(), textBox() or label() call below, which look in this hash
    // and are dereferenced unchecked.
    m_controls = buildControls(client, layout::raceWindowControls, twips);

    // What a screen reader says for the controls that show no text of their own.
    horse(1)->setAccessibleName(tr("Horse 1"));
    horse(2)->setAccessibleName(tr("Horse 2"));
    textBox("Money")->setAccessibleName(label("Label8")->text());
    label("Label8")->setBuddy(textBox("Money"));

    setTabOrder(textBox("Money"), horse(1));
    setTabOrder(horse(1), horse(2));
    textBox("Money")->installEventFilter(this);

    m_timer = startPreciseTimer(this, "Timer1", 100);
}

// Gives null if no control has the name or if it is of another type.
QLabel* RaceWindow::label(const char* name) const
{
    return qobject_cast<QLabel*>(m_controls.value(QString::fromUtf8(name)));
}

QLineEdit* RaceWindow::textBox(const char* name) const
{
    return qobject_cast<QLineEdit*>(m_controls.value(QString::fromUtf8(name)));
}

QLabel* RaceWindow::horse(int number) const
{
    return label(number == 1 ? "pHorse1" : "pHorse2");
}

// A click counts only if the left button is released inside the box. The cast of watched relies on
// the filter being installed on a widget. The event is passed on, so the box still handles it.
bool RaceWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* box = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && box->rect().contains(mouse->position().toPoint()))
            Q_EMIT scoreClicked();
    }
    return QMainWindow::eventFilter(watched, event);
}

void RaceWindow::showEvent(QShowEvent* event)
{
    // Drawn when first needed: the window starts hidden, and the betting window comes first.
    if (horse(1)->pixmap().isNull()) {
        const QPixmap picture = horsePicture(m_twips, devicePixelRatioF());
        for (int number : {1, 2})
            horse(number)->setPixmap(picture);
    }
    QMainWindow::showEvent(event);
}

void RaceWindow::closeEvent(QCloseEvent* event)
{
    // Accepting the event would let Qt hide the window before the listener has decided.
    event->ignore(); // GameWindows ends the program
    Q_EMIT closeRequested();
}

} // namespace canterly
