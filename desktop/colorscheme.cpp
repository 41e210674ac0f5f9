#include "colorscheme.h"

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

ColorScheme colorSchemeFromPortal(const QVariant& value)
{
    bool read = false;
    const uint number = unwrapped(value).toUInt(&read);
    if (read && number == 1)
        return ColorScheme::Dark;
    if (read && number == 2)
        return ColorScheme::Light;
    return ColorScheme::NoPreference;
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

QPalette paletteFor(ColorScheme scheme, const QPalette& theme)
{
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
        readGSettings();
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
        // No portal, or one that does not know the setting: GNOME's own setting, if any.
        readGSettings();
        return;
    }
    apply(colorSchemeFromPortal(reply.argumentAt(0)));
    // Workaround (Qt 6.4.2, xdg-desktop-portal 1.16): the portal's signal is subscribed to only
    // once the portal answered. Re-check when either changes.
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
    if (nameSpace != appearance || key != colorSchemeKey)
        return;
    apply(colorSchemeFromPortal(value));
}

void DesktopColorScheme::readGSettings()
{
    if (m_gsettings.isEmpty()) {
        apply(ColorScheme::NoPreference);
        return;
    }
    m_process = new QProcess(this);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this, [this](int status, QProcess::ExitStatus how) {
        const QString printed = QString::fromUtf8(m_process->readAllStandardOutput());
        m_process->deleteLater();
        m_process = nullptr;
        apply(how == QProcess::NormalExit && status == 0 ? colorSchemeFromGSettings(printed)
                                                         : ColorScheme::NoPreference);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // finished() follows
        m_process->deleteLater();
        m_process = nullptr;
        apply(ColorScheme::NoPreference);
    });
    m_process->start(m_gsettings, {QStringLiteral("get"),
                                   QStringLiteral("org.gnome.desktop.interface"), colorSchemeKey});
}

void DesktopColorScheme::apply(ColorScheme scheme)
{
    m_scheme = scheme;
    const QPalette palette = paletteFor(scheme, m_theme);
    if (palette != QApplication::palette())
        QApplication::setPalette(palette);
    Q_EMIT applied(scheme);
}

} // namespace canterly

#include "colorscheme.moc"
