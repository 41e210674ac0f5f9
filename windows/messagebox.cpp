#include "windows/messagebox.h"

#include "accessibility/labelledmessagebox.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QString>
#include <memory>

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

// A message box that closes through the command given.
class ClosedWhenKeyIsUp final : public QMessageBox
{
public:
    ClosedWhenKeyIsUp(QWidget* parent, const WhenKeyIsUp& whenKeyIsUp)
        : QMessageBox(parent), m_whenKeyIsUp(whenKeyIsUp)
    {
    }

    void done(int result) override
    {
        if (!m_whenKeyIsUp) {
            QMessageBox::done(result);
            return;
        }
        m_whenKeyIsUp([this, alive = std::weak_ptr<bool>(m_alive), result] {
            // Once: a box closed meanwhile stays closed, one gone is left alone.
            if (!alive.expired() && isVisible())
                QMessageBox::done(result);
        });
    }

private:
    const WhenKeyIsUp& m_whenKeyIsUp;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // goes with the box
};

} // namespace

void showMessageBox(QWidget* parent, const QString& text, QAction* quit,
                    const WhenKeyIsUp& whenKeyIsUp)
{
    presentMessageBoxesByTheirText();
    ClosedWhenKeyIsUp box(parent, whenKeyIsUp);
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
    tellTextAgainAfterKeys(box);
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
