// SPDX-License-Identifier: MIT
#include "busy_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <utility>

namespace {

bool is_press(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

}  // namespace

BusyWindow::BusyWindow(QWidget& window, Dialogs& dialogs)
    : m_window(window),
      m_dialogs(dialogs),
      m_x11_close_requests(window, [this] { m_close_asked = true; }) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_busy_pointer = true;
    // On the application, to see presses on every widget of the window.
    QCoreApplication::instance()->installEventFilter(this);
}

BusyWindow::~BusyWindow() {
    QCoreApplication::instance()->removeEventFilter(this);
    usual_pointer();
    if (m_close_asked) m_window.close();
}

void BusyWindow::show_error(const QString& title, const QString& text) {
    before_box();
    m_dialogs.show_error(title, text);
}

void BusyWindow::show_information(const QString& title, const QString& text) {
    before_box();
    m_dialogs.show_information(title, text);
}

bool BusyWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched == &m_window) {
        m_close_asked = true;
        event->ignore();
        return true;
    }
    if (is_press(event->type())) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        return widget && widget->window() == &m_window;
    }
    return false;
}

void BusyWindow::before_box() {
    // Input that waited while the service was asked (on X11 the window manager's close button
    // too) would otherwise come in under a modal box, which drops a close and lets nothing tell
    // presses from later ones: it is delivered now, through this filter.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    // Every box of a run tells its outcome, so the pointer stays the usual one from here on.
    usual_pointer();
}

void BusyWindow::usual_pointer() {
    if (!std::exchange(m_busy_pointer, false)) return;
    QGuiApplication::restoreOverrideCursor();
}
