#include "accessibility/accessibleextents.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace canterly {
namespace {

int toDevice(int logical, int origin, qreal ratio)
{
    return origin + static_cast<int>(std::lround((logical - origin) * ratio));
}

const QScreen* screenOf(QAccessibleInterface* object, const QRect& logical)
{
    if (QWindow* window = object->window())
        if (const QScreen* screen = window->screen())
            return screen;
    if (const QScreen* screen = QGuiApplication::screenAt(logical.center()))
        return screen;
    return QGuiApplication::primaryScreen();
}

// The text interface of a wrapped object, with its character boxes in device pixels. Handed
// out only while the wrapped object has one.
class DeviceText final : public QAccessibleTextInterface
{
public:
    explicit DeviceText(QAccessibleInterface* wrapper) : m_wrapper(wrapper) {}

    // The wrapped object's own.
    QAccessibleTextInterface* text() const;

    QRect characterRect(int offset) const override
    {
        const QRect logical = text()->characterRect(offset);
        return deviceRect(logical, screenOf(m_wrapper, logical));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return text()->offsetAtPoint(logicalPoint(point, screenOf(m_wrapper, QRect(point, point))));
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        text()->selection(selectionIndex, startOffset, endOffset);
    }
    int selectionCount() const override { return text()->selectionCount(); }
    void addSelection(int startOffset, int endOffset) override
    {
        text()->addSelection(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override { text()->removeSelection(selectionIndex); }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        text()->setSelection(selectionIndex, startOffset, endOffset);
    }
    int cursorPosition() const override { return text()->cursorPosition(); }
    void setCursorPosition(int position) override { text()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        return text()->text(startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override
    {
        return text()->textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override
    {
        return text()->textAfterOffset(offset, boundaryType, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override
    {
        return text()->textAtOffset(offset, boundaryType, startOffset, endOffset);
    }
    int characterCount() const override { return text()->characterCount(); }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        text()->scrollToSubstring(startIndex, endIndex);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        return text()->attributes(offset, startOffset, endOffset);
    }

private:
    QAccessibleInterface* m_wrapper;
};

// Another interface of the same object, Qt's or the program's, answering as it does except
// for the places, which it gives in device pixels. Both stay in Qt's cache, which finds the one
// registered last, this one, for the object, and deletes both, in either order: the other one
// is looked up by its id on every call, never kept.
class DeviceExtents final : public QAccessibleInterface
{
public:
    explicit DeviceExtents(QAccessibleInterface* inner)
        : m_innerId(QAccessible::uniqueId(inner)), m_object(inner->object()), m_text(this)
    {
    }

    QAccessibleInterface* inner() const { return QAccessible::accessibleInterface(m_innerId); }

    bool isValid() const override
    {
        const QAccessibleInterface* found = inner();
        return found && found->isValid();
    }
    QObject* object() const override { return m_object; }
    QWindow* window() const override { return isValid() ? inner()->window() : nullptr; }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        if (!isValid())
            return {};
        return inner()->relations(match);
    }
    QAccessibleInterface* focusChild() const override
    {
        return isValid() ? wrapped(inner()->focusChild()) : nullptr;
    }

    // The topmost child whose device rectangle holds the point: Qt's own ones compare the
    // children's rectangles, now in device pixels, or their widgets' logical places.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int index = childCount() - 1; index >= 0; --index) {
            QAccessibleInterface* found = child(index);
            if (found && found->isValid() && !found->state().invisible &&
                found->rect().contains(x, y))
                return found;
        }
        return nullptr;
    }

    QAccessibleInterface* parent() const override
    {
        return isValid() ? inner()->parent() : nullptr;
    }
    QAccessibleInterface* child(int index) const override
    {
        return isValid() ? wrapped(inner()->child(index)) : nullptr;
    }
    int childCount() const override { return isValid() ? inner()->childCount() : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return isValid() ? inner()->indexOfChild(child) : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        return isValid() ? inner()->text(t) : QString();
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (isValid())
            inner()->setText(t, text);
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect logical = inner()->rect();
        return deviceRect(logical, screenOf(inner(), logical));
    }
    QAccessible::Role role() const override
    {
        return isValid() ? inner()->role() : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        if (isValid())
            return inner()->state();
        QAccessible::State gone;
        gone.invalid = true;
        return gone;
    }

    QColor foregroundColor() const override
    {
        return isValid() ? inner()->foregroundColor() : QColor();
    }
    QColor backgroundColor() const override
    {
        return isValid() ? inner()->backgroundColor() : QColor();
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (!isValid())
            return nullptr;
        void* found = inner()->interface_cast(type);
        if (found && type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(&m_text);
        return found;
    }

    void virtual_hook(int id, void* data) override
    {
        if (isValid())
            inner()->virtual_hook(id, data);
    }

    // A child that Qt made and registered itself rather than through the factories, a menu's
    // item: wrapped and registered in turn, so that Qt finds the wrapper from then on.
    static QAccessibleInterface* wrapped(QAccessibleInterface* found)
    {
        if (!found || !found->object() || dynamic_cast<DeviceExtents*>(found))
            return found;
        auto* wrapper = new DeviceExtents(found);
        QAccessible::registerAccessibleInterface(wrapper);
        return wrapper;
    }

private:
    QAccessible::Id m_innerId;
    QPointer<QObject> m_object;
    DeviceText m_text;
};

// The object whose interface is being made below: its own factories' or Qt's.
QObject* beingWrapped = nullptr;

QAccessibleInterface* deviceExtentsFactory(const QString&, QObject* object)
{
    if (object == beingWrapped || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    QObject* const outer = beingWrapped;
    beingWrapped = object;
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(object);
    beingWrapped = outer;
    return inner ? new DeviceExtents(inner) : nullptr;
}

QAccessibleTextInterface* DeviceText::text() const
{
    return static_cast<DeviceExtents*>(m_wrapper)->inner()->textInterface();
}

} // namespace

QRect deviceRect(const QRect& logical, const QScreen* screen)
{
    if (!screen)
        return logical;
    // As Qt places a window: its corner and its size scaled each on its own.
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    return {toDevice(logical.x(), origin.x(), ratio), toDevice(logical.y(), origin.y(), ratio),
            toDevice(logical.width(), 0, ratio), toDevice(logical.height(), 0, ratio)};
}

QPoint logicalPoint(const QPoint& device, const QScreen* screen)
{
    if (!screen)
        return device;
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    return origin + QPoint(static_cast<int>(std::floor((device.x() - origin.x()) / ratio)),
                           static_cast<int>(std::floor((device.y() - origin.y()) / ratio)));
}

bool qtBridgeGivesLogicalPixels(const QVersionNumber& qt)
{
    // The newest Qt whose bridge was measured (CONTRIBUTING.md, Workarounds), with its patch
    // releases.
    return QVersionNumber(qt.majorVersion(), qt.minorVersion()) <= QVersionNumber(6, 11);
}

void reportExtentsInDevicePixels()
{
    if (!qtBridgeGivesLogicalPixels(QVersionNumber::fromString(QLatin1String(qVersion()))))
        return;
    // Qt asks the factory installed last first.
    QAccessible::installFactory(deviceExtentsFactory);
}

} // namespace canterly
