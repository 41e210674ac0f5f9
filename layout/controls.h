#pragma once

#include "layout/layout.h"
#include "layout/layoutscale.h"

#include <QKeySequence>
#include <QList>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QTimer;
class QWidget;

namespace canterly {

// The widget class that shows a control of each kind.
template <layout::Kind> struct WidgetOf;
// clang-format off
template <> struct WidgetOf<layout::Kind::Label> { using type = QLabel; };
template <> struct WidgetOf<layout::Kind::TextBox> { using type = QLineEdit; };
template <> struct WidgetOf<layout::Kind::ReadOnlyTextBox> { using type = QLineEdit; };
template <> struct WidgetOf<layout::Kind::CheckBox> { using type = QCheckBox; };
template <> struct WidgetOf<layout::Kind::Picture> { using type = QLabel; };
template <> struct WidgetOf<layout::Kind::Frame> { using type = QGroupBox; };
template <> struct WidgetOf<layout::Kind::Button> { using type = QPushButton; };
template <> struct WidgetOf<layout::Kind::Line> { using type = QWidget; };
// clang-format on

// The widgets built from one window's layout table. A window takes the ones it talks to by
// their layout constant, so the widget's class follows from the control's kind.
class BuiltControls
{
public:
    template <const layout::Control& control> typename WidgetOf<control.kind>::type* get() const
    {
        return static_cast<typename WidgetOf<control.kind>::type*>(widget(control));
    }

    // Gives every control its place and font at this scale.
    void place(const LayoutScale& twips) const;

private:
    friend BuiltControls buildControls(QWidget*, layout::Controls, const LayoutScale&);
    // The widget of a control of this table; a control of another table is a programming
    // error and ends the program.
    QWidget* widget(const layout::Control& control) const;

    std::vector<std::pair<const layout::Control*, QWidget*>> m_widgets;
};

// Names and captions a top-level window after its layout; its size and place are fitWindow's.
void nameWindow(QWidget* window, const layout::Window& layout);

// Creates the controls of one layout table on the client widget, named and placed, in the
// table's order; controls marked as in the frame go into the frame, which comes before them.
BuiltControls buildControls(QWidget* client, layout::Controls controls, const LayoutScale& twips);

// The action "E&xit", with the platform's keys for Quit; Ctrl+Q where it has none (as the
// Windows keyboard scheme, which leaves quitting to the window frame's Alt+F4).
QAction* newExitAction(QObject* parent);

// An action "E&xit" on the window, not in any menu, for the standard Quit key.
QAction* addQuitShortcut(QWidget* window);

// Names a control that shows no caption of its own after the label beside it, for assistive
// technologies, and makes the label's mnemonic, if any, give it the keyboard.
void nameAfterCaption(QWidget* control, QLabel* caption);

// A running timer with the given interval, kept as closely as the platform allows.
QTimer* startPreciseTimer(QObject* parent, const char* name, int intervalMs);

} // namespace canterly
