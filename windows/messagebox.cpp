#include "messagebox.h"

#include <QMessageBox>
#include <QString>

namespace canterly {

void showMessageBox(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Canterly"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("message"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
    if (parent) // the keyboard goes back to the window the box stood over
        parent->activateWindow();
}

} // namespace canterly
