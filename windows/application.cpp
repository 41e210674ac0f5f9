#include "application.h"

#include <QApplication>
#include <QIcon>

namespace canterly {

void describeApplication()
{
    QApplication::setApplicationName(QStringLiteral("canterly"));
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Canterly"));
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/resources/icons/%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

} // namespace canterly
