#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace canterly::testing {

// Watches for the game's modal message boxes, as a player would see them, and dismisses each
// with its OK button after noting what it showed.
class MessageBoxes
{
public:
    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        int buttonCount;
        bool okButton;
        Qt::TextFormat format;
    };

    explicit MessageBoxes(int pollMs = 5)
    {
        m_poll.setInterval(pollMs);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { dismissOpenBox(); });
        m_poll.start();
    }

    const QList<Seen>& seen() const { return m_seen; }
    QStringList texts() const
    {
        QStringList texts;
        for (const auto& box : m_seen)
            texts << box.text;
        return texts;
    }
    void clear() { m_seen.clear(); }
    // Called while a box is open, before it is dismissed.
    std::function<void()> whileOpen;

private:
    void dismissOpenBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        m_seen.append({box->windowTitle(), box->text(), box->icon(),
                       static_cast<int>(box->buttons().size()), ok != nullptr, box->textFormat()});
        if (whileOpen)
            whileOpen();
        if (ok)
            ok->click();
    }

    QTimer m_poll;
    QList<Seen> m_seen;
};

} // namespace canterly::testing
