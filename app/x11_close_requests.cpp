// SPDX-License-Identifier: MIT
#include "x11_close_requests.h"

#include <QCoreApplication>
#include <QGuiApplication>

// Built with libxcb, and Qt with its X11 platform.
#if defined(FT_X11) && QT_CONFIG(xcb)
#define FT_WATCH_X11
#include <xcb/xcb.h>
#include <cstdlib>
#include <memory>
#endif

namespace {

#ifdef FT_WATCH_X11
// The atom of name, which Qt has made already: no new atom is made here.
quint32 atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(qstrlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : quint32{XCB_ATOM_NONE};
}
#endif

}  // namespace

X11CloseRequests::X11CloseRequests(const QWidget& window, std::function<void()> asked)
    : m_asked(std::move(asked)) {
#ifdef FT_WATCH_X11
    // Other platforms may offer the interface too (offscreen does), without a connection.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window.internalWinId()) return;
    m_window = window.internalWinId();
    m_protocols = atom(connection, "WM_PROTOCOLS");
    m_delete_window = atom(connection, "WM_DELETE_WINDOW");
    if (m_protocols == XCB_ATOM_NONE || m_delete_window == XCB_ATOM_NONE) return;
    QCoreApplication::instance()->installNativeEventFilter(this);
#else
    Q_UNUSED(window);
#endif
}

X11CloseRequests::~X11CloseRequests() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11CloseRequests::nativeEventFilter(const QByteArray& event_type, void* message,
                                         qintptr* result) {
    Q_UNUSED(result);
#ifdef FT_WATCH_X11
    if (event_type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client_message = static_cast<const xcb_client_message_event_t*>(message);
    if (client_message->format != 32 || client_message->window != m_window ||
        client_message->type != m_protocols || client_message->data.data32[0] != m_delete_window)
        return false;
    m_asked();
    return true;
#else
    Q_UNUSED(event_type);
    Q_UNUSED(message);
    return false;
#endif
}
