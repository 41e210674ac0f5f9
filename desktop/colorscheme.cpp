#include "desktop/colorscheme.h"

#include "desktop/x11desktop.h"

#include <QApplication>
#include <QDBusAbstractInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace canterly {

namespace {

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString contrastKey = QStringLiteral("contrast");

// A value as the portal sends it: Read wraps the setting's variant in one more variant.
QVariant unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

QPalette darkPalette()
{
    // Grey on near black, at more than 8.5:1 for every text; the highlight as light as in
    // the light palettes, with white on it.
    const QColor window(48, 48, 48);
    const QColor base(30, 30, 30);
    const QColor text(238, 238, 238);
    const QColor button(56, 56, 56);
    QPalette palette(text, button, button.lighter(150), button.darker(150), button.darker(120),
                     text, Qt::white, base, window);
    palette.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    palette.setColor(QPalette::ToolTipBase, QColor(64, 64, 64));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    palette.setColor(QPalette::Highlight, QColor(38, 112, 178));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(110, 170, 255));
    palette.setColor(QPalette::LinkVisited, QColor(180, 140, 255));
    const QColor disabled(128, 128, 128);
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
    return palette;
}

// Black and white, with one strong colour for the selection and the focus frame; dark, white on
// black. Every text at 21:1 against its background.
QPalette highContrastPalette(bool dark)
{
    const QColor back = dark ? Qt::black : Qt::white;
    const QColor text = dark ? Qt::white : Qt::black;
    QPalette palette(text, back, text, text, text, text, text, back, back);
    palette.setColor(QPalette::AlternateBase, back);
    palette.setColor(QPalette::ToolTipBase, back);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, text);
    // Yellow on black and navy on white stand out from the text and from its background.
    palette.setColor(QPalette::Highlight, dark ? QColor(255, 255, 0) : QColor(0, 0, 128));
    palette.setColor(QPalette::HighlightedText, dark ? Qt::black : Qt::white);
    palette.setColor(QPalette::Link, dark ? QColor(255, 255, 0) : QColor(0, 0, 128));
    palette.setColor(QPalette::LinkVisited, dark ? QColor(255, 200, 255) : QColor(96, 0, 96));
    // Disabled texts stay readable, at more than 4.5:1.
    const QColor disabled = dark ? QColor(170, 170, 170) : QColor(90, 90, 90);
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

} // namespace

bool isHighContrast(const QPalette& palette)
{
    const QColor back = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    const bool blackAndWhite = (back == QColor(Qt::black) && text == QColor(Qt::white)) ||
                               (back == QColor(Qt::white) && text == QColor(Qt::black));
    return blackAndWhite && palette.color(QPalette::Base) == back &&
           palette.color(QPalette::Button) == back;
}

namespace {

// A uint32 of the portal's, as its settings are typed; nothing for any other type.
std::optional<uint> portalNumber(const QVariant& value)
{
    const QVariant inner = unwrapped(value);
    if (inner.metaType() != QMetaType::fromType<uint>())
        return std::nullopt;
    return inner.toUInt();
}

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

// The portal's settings, for their signal, which QtDBus delivers as the Qt signal of the same
// name.
class SettingsPortal final : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    explicit SettingsPortal(const QDBusConnection& bus, QObject* parent = nullptr)
        : QDBusAbstractInterface(portalService, portalPath, "org.freedesktop.portal.Settings", bus,
                                 parent)
    {
    }

Q_SIGNALS:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

std::optional<ColorScheme> colorSchemeFromPortal(const QVariant& value)
{
    switch (portalNumber(value).value_or(~0U)) {
    case 0:
        return ColorScheme::NoPreference;
    case 1:
        return ColorScheme::Dark;
    case 2:
        return ColorScheme::Light;
    default:
        return std::nullopt;
    }
}

std::optional<bool> highContrastFromPortal(const QVariant& value)
{
    const std::optional<uint> number = portalNumber(value);
    if (!number || *number > 1)
        return std::nullopt;
    return *number == 1;
}

bool highContrastFromGSettings(const QString& printed)
{
    return printed.trimmed() == QLatin1String("true");
}

ColorScheme colorSchemeFromGSettings(const QString& printed)
{
    const QString value = printed.trimmed();
    if (value == QLatin1String("'prefer-dark'"))
        return ColorScheme::Dark;
    if (value == QLatin1String("'prefer-light'"))
        return ColorScheme::Light;
    return ColorScheme::NoPreference;
}

QPalette paletteFor(ColorScheme scheme, const QPalette& theme, bool highContrast)
{
    if (highContrast)
        return highContrastPalette(scheme == ColorScheme::Dark);
    switch (scheme) {
    case ColorScheme::Dark:
        return darkPalette();
    case ColorScheme::Light:
        return QApplication::style()->standardPalette();
    case ColorScheme::NoPreference:
        break;
    }
    return theme;
}

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QString gsettings, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_gsettings(std::move(gsettings)),
      m_theme(QApplication::palette())
{
    // Each window that shows asks for frames that go with the palette.
    QApplication::instance()->installEventFilter(this);
}

DesktopColorScheme::~DesktopColorScheme() = default;

QString DesktopColorScheme::defaultGSettings()
{
    return QStandardPaths::findExecutable(QStringLiteral("gsettings"));
}

void DesktopColorScheme::startAfterFirstFrame(QWidget* window)
{
    m_firstFrameOf = window;
    window->installEventFilter(this);
}

bool DesktopColorScheme::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes after the native window is made and before it is mapped.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow())
            requestFrameVariant(widget, isDark(QApplication::palette()));
    }
    if (watched == m_firstFrameOf && event->type() == QEvent::Paint) {
        m_firstFrameOf->removeEventFilter(this);
        m_firstFrameOf = nullptr;
        // After this paint event, which draws the frame, has been handled.
        QTimer::singleShot(0, this, &DesktopColorScheme::start);
    }
    return QObject::eventFilter(watched, event);
}

void DesktopColorScheme::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_bus.isConnected())
        readPortal();
    else
        readGSettingsScheme([this] { readGSettingsContrast([this] { apply(); }); });
}

void DesktopColorScheme::readPortal()
{
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface,
                                                       QStringLiteral("Read"));
    read << appearance << colorSchemeKey;
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &DesktopColorScheme::portalAnswered);
}

void DesktopColorScheme::portalAnswered(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError()) {
        // No portal, or one that does not know the setting: GNOME's own settings, if any.
        readGSettingsScheme([this] { readGSettingsContrast([this] { apply(); }); });
        return;
    }
    const std::optional<ColorScheme> scheme = colorSchemeFromPortal(reply.argumentAt(0));
    if (!scheme) {
        readGSettingsScheme([this] { readPortalContrast(); });
        return;
    }
    m_scheme = *scheme;
    readPortalContrast();
}

void DesktopColorScheme::readPortalContrast()
{
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface,
                                                       QStringLiteral("Read"));
    read << appearance << contrastKey;
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            &DesktopColorScheme::portalContrastAnswered);
}

void DesktopColorScheme::portalContrastAnswered(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    // Portals before xdg-desktop-portal 1.18 do not know the setting.
    const std::optional<bool> high =
        reply.isError() ? std::nullopt : highContrastFromPortal(reply.argumentAt(0));
    const auto applyAndFollow = [this] {
        apply();
        followPortal();
    };
    if (!high) {
        readGSettingsContrast(applyAndFollow);
        return;
    }
    m_highContrast = *high;
    applyAndFollow();
}

void DesktopColorScheme::followPortal()
{
    // Workaround (Qt 6.4.2, xdg-desktop-portal 1.16; not reported): the portal's signal is
    // subscribed to only once the portal answered. Re-check when either changes.
    // Only now that the portal runs: subscribed before the question that had D-Bus start it,
    // Qt 6.4 delivers none of its signals (seen with xdg-desktop-portal 1.16).
    m_portal = std::make_unique<SettingsPortal>(m_bus);
    connect(m_portal.get(), &SettingsPortal::SettingChanged, this,
            [this](const QString& nameSpace, const QString& key, const QDBusVariant& value) {
                portalChanged(nameSpace, key, value.variant());
            });
}

void DesktopColorScheme::portalChanged(const QString& nameSpace, const QString& key,
                                       const QVariant& value)
{
    if (nameSpace != appearance)
        return;
    if (key == colorSchemeKey) {
        if (const std::optional<ColorScheme> scheme = colorSchemeFromPortal(value)) {
            m_scheme = *scheme;
            apply();
        }
    } else if (key == contrastKey) {
        if (const std::optional<bool> high = highContrastFromPortal(value)) {
            m_highContrast = *high;
            apply();
        }
    }
}

void DesktopColorScheme::readGSettingsScheme(std::function<void()> then)
{
    if (m_gsettings.isEmpty()) {
        m_scheme = ColorScheme::NoPreference;
        then();
        return;
    }
    new HelperQuestion(
        m_gsettings,
        {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), colorSchemeKey},
        [this, then = std::move(then)](const std::optional<QString>& printed) {
            m_scheme = printed ? colorSchemeFromGSettings(*printed) : ColorScheme::NoPreference;
            then();
        },
        this);
}

void DesktopColorScheme::readGSettingsContrast(std::function<void()> then)
{
    if (m_gsettings.isEmpty()) {
        m_highContrast = false;
        then();
        return;
    }
    new HelperQuestion(
        m_gsettings,
        {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.a11y.interface"),
         QStringLiteral("high-contrast")},
        [this, then = std::move(then)](const std::optional<QString>& printed) {
            m_highContrast = printed && highContrastFromGSettings(*printed);
            then();
        },
        this);
}

void DesktopColorScheme::apply()
{
    const QPalette palette = paletteFor(m_scheme, m_theme, m_highContrast);
    if (palette != QApplication::palette())
        QApplication::setPalette(palette);
    for (QWidget* window : QApplication::topLevelWidgets())
        requestFrameVariant(window, isDark(palette));
    Q_EMIT applied(m_scheme);
}

HelperQuestion::HelperQuestion(const QString& program, const QStringList& arguments,
                               std::function<void(std::optional<QString>)> answered,
                               QObject* parent)
    : QObject(parent), m_process(new QProcess(this)), m_answered(std::move(answered))
{
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // Read as it comes, so that no more than a pipe's worth is ever held beyond the limit.
    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        m_output += m_process->readAllStandardOutput();
        if (m_output.size() > maxOutputBytes)
            end(std::nullopt);
    });
    connect(m_process, &QProcess::finished, this, [this](int status, QProcess::ExitStatus how) {
        m_output += m_process->readAllStandardOutput();
        const bool sound =
            how == QProcess::NormalExit && status == 0 && m_output.size() <= maxOutputBytes;
        end(sound ? std::optional(QString::fromUtf8(m_output)) : std::nullopt);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(std::nullopt); // otherwise finished() follows
    });
    QTimer::singleShot(timeoutMs, this, [this] { end(std::nullopt); });
    m_process->start(program, arguments);
}

void HelperQuestion::end(std::optional<QString> answer)
{
    if (m_ended)
        return;
    m_ended = true;
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000); // a killed process ends at once: reaped, no zombie
    }
    m_output.clear();
    m_answered(std::move(answer));
    deleteLater();
}

} // namespace canterly

#include "colorscheme.moc"
