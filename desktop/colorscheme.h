#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPalette>
#include <QVariant>
#include <memory>

class QProcess;
class QDBusPendingCallWatcher;
class QWidget;

namespace canterly {

// The desktop's preference between a dark and a light style, as the settings portal words it.
enum class ColorScheme { NoPreference, Dark, Light };

// The preference that a value of the portal's org.freedesktop.appearance color-scheme stands
// for (1 dark, 2 light), or that of GNOME's org.gnome.desktop.interface color-scheme as
// gsettings prints it ('prefer-dark', 'prefer-light'); anything else is no preference.
ColorScheme colorSchemeFromPortal(const QVariant& value);
ColorScheme colorSchemeFromGSettings(const QString& printed);

// The palette for a preference: a dark one, the style's own standard palette, or, with no
// preference, the theme's palette that the application started with.
QPalette paletteFor(ColorScheme scheme, const QPalette& theme);

class SettingsPortal;

// Follows the desktop's colour scheme with the application's palette: the settings portal's
// org.freedesktop.appearance color-scheme where a portal answers, else GNOME's setting, else
// the theme. Asks without waiting, and follows the portal's changes while the program runs.
// The pictures that the windows draw keep their own colours.
class DesktopColorScheme final : public QObject
{
    Q_OBJECT

public:
    // The gsettings program to ask for GNOME's setting; none to leave that out.
    explicit DesktopColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QString gsettings = defaultGSettings(), QObject* parent = nullptr);
    ~DesktopColorScheme() override;

    static QString defaultGSettings();

    // Asks the desktop, once; the answers come later through the event loop.
    void start();
    // Asks once the window has drawn its first frame, so that asking costs that frame nothing.
    void startAfterFirstFrame(QWidget* window);

    ColorScheme scheme() const { return m_scheme; }

Q_SIGNALS:
    // The palette has been set for this preference.
    void applied(canterly::ColorScheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readPortal();
    void portalAnswered(QDBusPendingCallWatcher* call);
    void portalChanged(const QString& nameSpace, const QString& key, const QVariant& value);
    void readGSettings();
    void apply(ColorScheme scheme);

    QDBusConnection m_bus;
    QString m_gsettings;
    QPalette m_theme;
    std::unique_ptr<SettingsPortal> m_portal;
    QProcess* m_process = nullptr;
    QWidget* m_firstFrameOf = nullptr;
    bool m_started = false;
    ColorScheme m_scheme = ColorScheme::NoPreference;
};

} // namespace canterly
