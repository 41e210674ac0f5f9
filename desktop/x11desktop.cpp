#include "desktop/x11desktop.h"

#include <QGuiApplication>
#include <QWidget>
#ifdef CANTERLY_HAVE_XCB
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace canterly {

#ifdef CANTERLY_HAVE_XCB
namespace {

// The X connection of the xcb platform; none on any other platform.
xcb_connection_t* x11Connection()
{
    // Workaround (Qt 6.4.2; not reported): the offscreen platform offers the X11 interface too,
    // with no connection behind it. Re-check when Qt offers it on xcb only.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

} // namespace

bool onX11WithoutWindowManager()
{
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr)
        return false;
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (check == XCB_ATOM_NONE || screen == nullptr)
        return false;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, screen->root, check, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    const bool none = reply == nullptr || xcb_get_property_value_length(reply) == 0;
    std::free(reply);
    return none;
}

void requestFrameVariant(QWidget* window, bool dark)
{
    if (!window->isWindow() || !window->testAttribute(Qt::WA_WState_Created))
        return;
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr)
        return;
    const xcb_atom_t variant = atom(connection, "_GTK_THEME_VARIANT");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    const QByteArray value = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), variant, utf8, 8,
                        static_cast<uint32_t>(value.size()), value.constData());
    xcb_flush(connection);
}
#else
bool onX11WithoutWindowManager()
{
    return false;
}

void requestFrameVariant(QWidget*, bool) {}
#endif

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

} // namespace canterly
