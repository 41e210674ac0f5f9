#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPalette>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QProcess;
class QDBusPendingCallWatcher;
class QWidget;

namespace canterly {

// The desktop's preference between a dark and a light style, as the settings portal words it.
enum class ColorScheme { NoPreference, Dark, Light };

// The preference that a value of the portal's org.freedesktop.appearance color-scheme stands
// for (a uint32: 0 none, 1 dark, 2 light); a value of another type or out of range is no
// setting at all. Also that of GNOME's org.gnome.desktop.interface color-scheme as gsettings
// prints it ('prefer-dark', 'prefer-light'); anything else is no preference.
std::optional<ColorScheme> colorSchemeFromPortal(const QVariant& value);
ColorScheme colorSchemeFromGSettings(const QString& printed);

// Whether the desktop asks for more contrast: the portal's org.freedesktop.appearance contrast
// (a uint32: 0 none, 1 higher; anything else no setting), or GNOME's
// org.gnome.desktop.a11y.interface high-contrast as gsettings prints it ('true').
std::optional<bool> highContrastFromPortal(const QVariant& value);
bool highContrastFromGSettings(const QString& printed);

// The palette for a preference: a dark one, the style's own standard palette, or, with no
// preference, the theme's palette that the application started with. With high contrast,
// black and white (white on black where dark is preferred).
QPalette paletteFor(ColorScheme scheme, const QPalette& theme, bool highContrast = false);
// Whether the palette is a high-contrast one as paletteFor() makes them (or a theme's of the
// same black and white): its window, text boxes and buttons one of black and white, its texts
// the other. Such a palette draws every control's edge in its text's colour.
bool isHighContrast(const QPalette& palette);

// Runs a desktop helper for one short answer, without waiting: answered() is called from the
// event loop with what it printed, or with nothing when it could not start, failed, printed
// more than maxOutputBytes or was still running after timeoutMs (it is then killed).
class HelperQuestion final : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype maxOutputBytes = 4096;
    static constexpr int timeoutMs = 5000;

    HelperQuestion(const QString& program, const QStringList& arguments,
                   std::function<void(std::optional<QString>)> answered, QObject* parent);

private:
    void end(std::optional<QString> answer);

    QProcess* m_process;
    QByteArray m_output;
    std::function<void(std::optional<QString>)> m_answered;
    bool m_ended = false;
};

class SettingsPortal;

// Follows the desktop's colour scheme with the application's palette: the settings portal's
// org.freedesktop.appearance color-scheme where a portal answers, else GNOME's setting, else
// the theme. Asks without waiting, and follows the portal's changes while the program runs.
// The pictures that the windows draw keep their own colours. Every window asks for dark
// frames while the palette is dark, light ones otherwise (x11desktop.h).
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
    bool highContrast() const { return m_highContrast; }

Q_SIGNALS:
    // The palette has been set for this preference.
    void applied(canterly::ColorScheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readPortal();
    void portalAnswered(QDBusPendingCallWatcher* call);
    void readPortalContrast();
    void portalContrastAnswered(QDBusPendingCallWatcher* call);
    void followPortal();
    void portalChanged(const QString& nameSpace, const QString& key, const QVariant& value);
    // GNOME's settings, each through gsettings; then() runs once it has answered.
    void readGSettingsScheme(std::function<void()> then);
    void readGSettingsContrast(std::function<void()> then);
    void apply();

    QDBusConnection m_bus;
    QString m_gsettings;
    QPalette m_theme;
    std::unique_ptr<SettingsPortal> m_portal;
    QWidget* m_firstFrameOf = nullptr;
    bool m_started = false;
    ColorScheme m_scheme = ColorScheme::NoPreference;
    bool m_highContrast = false;
};

} // namespace canterly
