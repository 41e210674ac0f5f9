#include "accessibility/announcer.h"

#include "accessibility/accessibleinterfaces.h"

#include <QAccessible>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace canterly {

void Announcer::announce(const QString& text)
{
    if (!m_parent)
        return;
    if (!m_notification) {
        m_notification = new QWidget(m_parent);
        m_notification->setObjectName(QLatin1String(notificationObjectName));
        m_notification->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_notification->setFocusPolicy(Qt::NoFocus);
        m_notification->setGeometry(0, 0, 0, 0);
        // Qt 6.11 makes and keeps a child's interface as the child is made, before it has the
        // name that makes it a notification: that one is dropped for the notification's.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(m_notification);
            made && made->role() != QAccessible::Notification)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        m_text = new QLabel(m_notification);
        m_text->setGeometry(0, 0, 0, 0);
    }
    m_notification->hide();
    m_text->setText(text);
    m_notification->show();
}

void Announcer::withdraw()
{
    if (m_notification)
        m_notification->hide();
}

} // namespace canterly
