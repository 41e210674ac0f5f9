#include "accessibility/boundedatspicalls.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace canterly {
namespace {

// A range of text as Text.GetBoundedRanges answers it, (iisv).
struct TextRange
{
    int start = 0;
    int end = 0;
    QString text;
    QDBusVariant attributes;
};

QDBusArgument& operator<<(QDBusArgument& argument, const TextRange& range)
{
    argument.beginStructure();
    argument << range.start << range.end << range.text << range.attributes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TextRange& range)
{
    argument.beginStructure();
    argument >> range.start >> range.end >> range.text >> range.attributes;
    argument.endStructure();
    return argument;
}

// Where and how Qt's bridge serves the accessible objects (Qt 6.4 and 6.8 alike).
const QString bridgeConnection = QStringLiteral("a11y");
const QString objectsPath = QStringLiteral("/org/a11y/atspi/accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
enum CoordinateType : uint { Screen = 0, Window = 1, Parent = 2 };

// The object a path of the bridge's names: Qt's unique id as the path's last part.
QAccessibleInterface* objectAt(const QString& path)
{
    if (path == rootPath || !path.startsWith(objectsPath + QLatin1Char('/')))
        return nullptr;
    bool read = false;
    const uint id = path.mid(objectsPath.size() + 1).toUInt(&read);
    return read ? QAccessible::accessibleInterface(id) : nullptr;
}

QAccessibleInterface* windowOf(QAccessibleInterface* object)
{
    while (object && object->role() != QAccessible::Window && object->role() != QAccessible::Dialog)
        object = object->parent();
    return object;
}

// The place of the characters from start up to end that the text has, as the bridge tells a
// place: in the screen's, the window's or the parent's coordinates; none for an empty range.
QList<QVariant> rangeExtents(QAccessibleInterface* object, int start, int end, uint coordinates)
{
    QAccessibleTextInterface* text = object->textInterface();
    const int count = text->characterCount();
    start = std::clamp(start, 0, count);
    end = std::clamp(end == -1 ? count : end, 0, count);
    if (end <= start)
        return {-1, -1, 0, 0};
    QRect place;
    for (int offset = start; offset < end; ++offset)
        place |= text->characterRect(offset);
    QAccessibleInterface* origin = coordinates == Window   ? windowOf(object)
                                   : coordinates == Parent ? object->parent()
                                                           : nullptr;
    if (origin)
        place.translate(-origin->rect().topLeft());
    return {place.x(), place.y(), place.width(), place.height()};
}

// The answer to a call that Qt's bridge would loop over or never answer; nothing for the others.
std::optional<QDBusMessage> answer(const QDBusMessage& message)
{
    QAccessibleInterface* object = objectAt(message.path());
    if (!object || !object->isValid())
        return std::nullopt;
    const QList<QVariant> arguments = message.arguments();
    const QString call = message.interface() + QLatin1Char('.') + message.member();
    if (object->textInterface() && call == QLatin1String("org.a11y.atspi.Text.GetRangeExtents") &&
        arguments.size() == 3) {
        return message.createReply(rangeExtents(object, arguments.at(0).toInt(),
                                                arguments.at(1).toInt(), arguments.at(2).toUInt()));
    }
    // Qt sends no answer at all where it means to answer no ranges.
    if (object->textInterface() && call == QLatin1String("org.a11y.atspi.Text.GetBoundedRanges"))
        return message.createReply(QVariant::fromValue(QList<TextRange>()));
    return std::nullopt;
}

class BoundedCalls final : public QDBusVirtualObject
{
public:
    // Lives as the bridge's child, no longer than the bridge.
    explicit BoundedCalls(QDBusVirtualObject* bridge) : QDBusVirtualObject(bridge), m_bridge(bridge)
    {
    }

    QString introspect(const QString& path) const override { return m_bridge->introspect(path); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (const std::optional<QDBusMessage> reply = answer(message))
            return connection.send(*reply);
        return m_bridge->handleMessage(message, connection);
    }

private:
    QDBusVirtualObject* m_bridge;
};

// Puts BoundedCalls in front of the bridge, once the bridge serves its objects.
void standInFrontOfTheBridge()
{
    QDBusConnection bus(bridgeConnection);
    if (!bus.isConnected())
        return;
    QObject* served = bus.objectRegisteredAt(objectsPath);
    if (!served || dynamic_cast<BoundedCalls*>(served))
        return;
    auto* bridge = qobject_cast<QDBusVirtualObject*>(served);
    if (!bridge)
        return;
    bus.unregisterObject(objectsPath);
    bus.registerVirtualObject(objectsPath, new BoundedCalls(bridge), QDBusConnection::SubPath);
}

// The bridge tells that accessibility is on before it serves its objects: look once it has.
class BridgeWatch final : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            QTimer::singleShot(0, standInFrontOfTheBridge);
    }
};

} // namespace

void boundAtspiCalls()
{
    static BridgeWatch watch;
    static const bool installed = [] {
        qDBusRegisterMetaType<TextRange>();
        qDBusRegisterMetaType<QList<TextRange>>();
        QAccessible::installActivationObserver(&watch);
        standInFrontOfTheBridge();
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace canterly
