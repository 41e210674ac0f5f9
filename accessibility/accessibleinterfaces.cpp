#include "accessibility/accessibleinterfaces.h"

#include "accessibility/accessiblecheckbox.h"
#include "accessibility/accessibleextents.h"
#include "accessibility/accessibletext.h"
#include "accessibility/boundedatspicalls.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace canterly {
namespace {

// What installAccessibleInterfaces() was given; Qt's factories are plain functions.
std::vector<const QMetaObject*>& framedWindows()
{
    static std::vector<const QMetaObject*> classes;
    return classes;
}

bool isOneOf(const QObject* object, const std::vector<const QMetaObject*>& classes)
{
    return object && std::any_of(classes.begin(), classes.end(), [object](const QMetaObject* type) {
               return object->metaObject()->inherits(type);
           });
}

// Workaround (Orca 43.1, Qt 6.4.2; not reported): a window that a modal box opens over tells the
// desktop at once that it is no longer active. Re-check when Orca or Qt changes.
// Orca 43 breaks off what it is saying for nothing but a key, a click and the deactivation of the
// window it takes as the active one, and Qt tells of the box's activation before the window's
// deactivation: the box's text waited behind whatever was still being said of the window,
// seconds of it. From the moment the box blocks the window, before the box is even shown, the
// window reports itself inactive and says so; it is active again when Qt activates it.
class WindowUnderModalBox final : public QObject
{
public:
    // Watches every framed window, made before or after it.
    WindowUnderModalBox() : QObject(QCoreApplication::instance())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    static bool blocked(const QWidget* window)
    {
        const QWidget* modal = QApplication::activeModalWidget();
        return modal && modal != window && window != toldActive();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowBlocked || !isOneOf(watched, framedWindows()))
            return QObject::eventFilter(watched, event);
        auto* window = static_cast<QWidget*>(watched);
        if (window->isActiveWindow() && blocked(window)) {
            tellActiveStateChanged(window); // read as a deactivation: it reports itself inactive
            tellStaleActivation(window);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The window whose activation is being told, which reports itself active while it is.
    static QPointer<QWidget>& toldActive()
    {
        static QPointer<QWidget> window;
        return window;
    }

    // The desktop reads it as the window's activation or deactivation, by its state then.
    static void tellActiveStateChanged(QWidget* window)
    {
        QAccessible::State changed;
        changed.active = true;
        QAccessibleStateChangeEvent told(window, changed);
        QAccessible::updateAccessibility(&told);
    }

    // Workaround (Orca 51.1, Qt 6.11.2; not reported): the early deactivation is followed at once
    // by an activation of the same window, which reports itself inactive again right after.
    // Re-check when Orca changes.
    // Orca 48 and 51 drop a window's deactivation that a later (de)activation of the same window
    // follows, and clear what they know of the focus at one they take. Orca 51 took the early
    // one alone, before the box's activation came, and then presented the box as if the focus
    // came from the box itself: by its title alone, without its text (6 results of 14). With the
    // activation after it, both drop the deactivation, and take the activation of a window that
    // is inactive when they look for nothing; Orca 43 breaks off at the deactivation and takes
    // the activation of the window it has as active for nothing.
    static void tellStaleActivation(QWidget* window)
    {
        toldActive() = window;
        tellActiveStateChanged(window);
        toldActive() = nullptr;
    }
};

class FramedWindow final : public QAccessibleWidget
{
public:
    explicit FramedWindow(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (WindowUnderModalBox::blocked(widget()))
            state.active = false;
        return state;
    }
};

QAccessibleInterface* topLevelWindow(QObject* object)
{
    if (isOneOf(object, framedWindows()))
        return new FramedWindow(static_cast<QWidget*>(object));
    return nullptr;
}

// Qt's line edit selects its text as it takes the focus and clears the selection as it loses it,
// and tells assistive technologies of both before and after the focus event: Orca says the
// selected text before the box ("10 / selected / ... 10 selected") and "Text unselected" on every
// Tab out. A GTK entry tells only what changes while it has the focus, and so does this: a text
// box's selection and caret events reach the desktop only between its own focus event and its
// losing the focus.
QPointer<QObject>& lastFocusTold()
{
    static QPointer<QObject> told;
    return told;
}

void forwardToDesktop(QAccessibleEvent* event);

void tellTextEventsOfTheFocusedBoxOnly(QAccessibleEvent* event)
{
    const QAccessible::Event type = event->type();
    if (type == QAccessible::Focus)
        lastFocusTold() = event->object();
    if (type == QAccessible::TextSelectionChanged || type == QAccessible::TextCaretMoved) {
        auto* box = qobject_cast<QLineEdit*>(event->object());
        if (box && (!box->hasFocus() || lastFocusTold() != box))
            return;
    }
    forwardToDesktop(event);
}

// Qt hands an event to its desktop bridge when no handler is installed.
void forwardToDesktop(QAccessibleEvent* event)
{
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(tellTextEventsOfTheFocusedBoxOnly);
}

QAccessibleInterface* fixedInterfaces(const QString&, QObject* object)
{
    if (QAccessibleInterface* window = topLevelWindow(object))
        return window;
    if (object->isWidgetType() && object->objectName() == QLatin1String(notificationObjectName))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    if (QAccessibleInterface* box = accessibleCheckBox(object))
        return box;
    return accessibleTextBox(object);
}

} // namespace

void installAccessibleInterfaces(std::vector<const QMetaObject*> framed)
{
    static const bool installed = [&framed] {
        framedWindows() = std::move(framed);
        QAccessible::installFactory(fixedInterfaces);
        new WindowUnderModalBox;
        reportExtentsInDevicePixels(); // wraps what fixedInterfaces and Qt make
        QAccessible::installUpdateHandler(tellTextEventsOfTheFocusedBoxOnly);
        boundAtspiCalls();
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace canterly
