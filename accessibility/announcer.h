#pragma once

#include <QPointer>

class QLabel;
class QString;
class QWidget;

namespace canterly {

// A notification of no size inside a window, made when first announced: a screen reader says its
// text as it comes on screen, wherever the focus is, and shows it on the braille line. The text is
// a label inside it, not its name: Orca 43 shows a notification's labels on the braille line, but
// not one that repeats the notification's name, and Orca 48 says the labels of a notification
// without a name. It is a notification through installAccessibleInterfaces().
class Announcer
{
public:
    explicit Announcer(QWidget* parent) : m_parent(parent) {}

    // Shows the text anew, which a screen reader then says, even the same text again.
    void announce(const QString& text);
    // Hides it: a notification left on screen is shown again with its window, and said again.
    void withdraw();

private:
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_notification;
    QLabel* m_text = nullptr; // inside the notification
};

} // namespace canterly
