// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>
#include <QWidget>
#include <QtGlobal>
#include <functional>

// The window manager's requests on X11 to close one window (WM_DELETE_WINDOW), caught before Qt
// handles them. Qt drops a request to close a window that a modal box blocks, so one made while
// a run's box shows, or just before it, would otherwise be lost. Off X11 it catches nothing: Qt's
// Wayland platform passes the compositor's request on as QWindow::close(), which reaches the
// window under a box too.
class X11CloseRequests final : public QAbstractNativeEventFilter {
public:
    // Each request to close window calls asked, and goes no further while this lives.
    X11CloseRequests(const QWidget& window, std::function<void()> asked);
    ~X11CloseRequests() override;
    Q_DISABLE_COPY_MOVE(X11CloseRequests)

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

private:
    WId m_window = 0;
    quint32 m_protocols = 0;      // the WM_PROTOCOLS atom
    quint32 m_delete_window = 0;  // the WM_DELETE_WINDOW atom
    std::function<void()> m_asked;
};
