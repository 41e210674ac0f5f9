/*
 * Asks the window manager, on X11, for a dark or light window frame by setting a property on the
 * window, and tells from a palette which of the two fits. Without CANTERLY_HAVE_XCB the request
 * does nothing.
 */
#include "framevariant.h"

#include <QGuiApplication>
#include <QWidget>
#ifdef CANTERLY_HAVE_XCB
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace canterly {

#ifdef CANTERLY_HAVE_XCB
// Call it once the native window exists; before that it returns without effect, as winId() would
// otherwise force the window into being.
void requestFrameVariant(QWidget* window, bool dark)
{
    // Workaround (Qt 6.4.2): the offscreen platform offers the X11 interface too, with no
    // connection behind it. Re-check when Qt offers it on xcb only.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->isWindow() ||
        !window->testAttribute(Qt::WA_WState_Created))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr)
        return;
    const auto atom = [connection](const char* name) {
        // The 0 lets the server create a name it does not know yet. Waiting for the reply costs a
        // round trip, and the reply is the caller's to free.
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    const xcb_atom_t variant = atom("_GTK_THEME_VARIANT");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    const QByteArray value = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), variant, utf8, 8,
                        static_cast<uint32_t>(value.size()), value.constData());
    // XCB only queues requests; the flush sends this one now.
    xcb_flush(connection);
}
#else
void requestFrameVariant(QWidget*, bool) {}
#endif

// Black (lightness 0) behind white text (255) is dark; equal lightness counts as light.
bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

} // namespace canterly
