#include "windows/messagebox.h"

#include "accessibility/labelledmessagebox.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QString>

namespace canterly {
namespace {

// The application's style, except that a button box puts no icons on its buttons, as on most
// desktops. Otherwise every box looks its OK button's icon up in the icon themes on disk, which
// costs more than the rest of the box; the button keeps its text, role and shortcut.
class ButtonsWithoutIcons final : public QProxyStyle
{
public:
    ButtonsWithoutIcons() : QProxyStyle(QApplication::style()->name()) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* messageBoxStyle()
{
    // Made when first needed and kept with the application, which deletes it as it goes; a
    // later application gets a new one.
    static QPointer<QStyle> style;
    if (!style) {
        style = new ButtonsWithoutIcons;
        style->setParent(QApplication::instance());
    }
    return style;
}

} // namespace

void showMessageBox(QWidget* parent, const QString& text, QAction* quit)
{
    presentMessageBoxesByTheirText();
    QMessageBox box(parent);
    // The button box asks its own style, before it makes the button; a style set on a widget
    // does not pass to its children.
    if (auto* buttons = box.findChild<QDialogButtonBox*>())
        buttons->setStyle(messageBoxStyle());
    box.setObjectName(QStringLiteral("message"));
    box.setWindowTitle(QStringLiteral("Canterly"));
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    labelMessageBoxByItsText(box);
    bool quitting = false;
    if (quit) {
        box.addAction(quit);
        QObject::connect(quit, &QAction::triggered, &box, [&box, &quitting] {
            quitting = true;
            box.done(QMessageBox::Ok);
        });
    }
    box.exec();
    if (parent && !quitting) // the keyboard goes back to the window the box stood over
        parent->activateWindow();
}

} // namespace canterly
