#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>

namespace canterly::testing {

// Selects all of the box's text and types the text over it in one key event, as an input method
// delivers it.
inline void typeOver(QLineEdit* box, const QString& text)
{
    box->selectAll();
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text, {});
}

// Empties the box with Backspace, then types the text, if any, in one key event: the box holds
// nothing in between, as when a player clears it before typing.
inline void eraseAndType(QLineEdit* box, const QString& text)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    if (!text.isEmpty())
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text, {});
}

} // namespace canterly::testing
