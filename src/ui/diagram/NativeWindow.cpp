/*
 * Empties a window's title by writing its X11 properties directly over Qt's own connection. Built
 * without XCB, or run on another platform, it does nothing.
 */
#include "ui/diagram/NativeWindow.h"

#include <QGuiApplication>

#ifdef TREVOK_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace trevok::ui {

#ifdef TREVOK_HAVE_XCB
namespace {

// Waits for the server's answer and returns XCB_ATOM_NONE when none comes. The 0 makes the server
// create a name it does not know yet. The reply is the caller's to free, and free accepts null.
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace
#endif

void ClearNativeWindowTitle(QWidget* window) {
#ifdef TREVOK_HAVE_XCB
    // The offscreen platform answers to the X11 interface too, without a connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->isWindow()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t netWmName = InternAtom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = InternAtom(c, "UTF8_STRING");
    // Replacing with zero elements leaves the property present but empty, rather than deleting it.
    if (netWmName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmName, utf8, 8, 0, "");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    // xcb buffers requests; without the flush the change could reach the server late.
    xcb_flush(c);
#else
    (void)window;
#endif
}

}  // namespace trevok::ui
