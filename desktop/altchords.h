#pragma once

#include <QObject>

namespace canterly {

// Workaround (Qt 6.4.2, Qt 6.8.2, Qt 6.11.2; not reported): a text box types the letter of an Alt
// chord that is no access key. Re-check when Qt changes.
// A chord with Alt is an access key or nothing on a Linux desktop, as in GTK's text boxes. X11
// gives the chord's key with the text it has without Alt ("o" with Alt+O), and Qt's text boxes
// type any printable text that comes with Alt, as they would the letters of the Option key on
// macOS; AltGr, which types the third level of a keyboard, is no Alt to Qt there. So a key press
// with Alt that reaches a widget taking typed text (one with input methods enabled: an editable
// text box) is delivered to it without its text, all else kept: its access key ran before it
// came (as a shortcut), and a box that ignores the key hands it on to its parents. Where a Qt
// types nothing for such a key, taking its text away changes nothing. While it lives, in every
// window of the program.
class AltChords final : public QObject
{
    Q_OBJECT

public:
    explicit AltChords(QObject* parent = nullptr);
    ~AltChords() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace canterly
