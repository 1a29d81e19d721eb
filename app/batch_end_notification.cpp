// SPDX-License-Identifier: MIT
#include "batch_end_notification.h"

#include "notifications/desktop_notifications.h"

#include <QString>
#include <utility>

using namespace Qt::StringLiterals;

BatchEndNotification::BatchEndNotification(DesktopNotifications& notifications,
                                           std::function<bool()> window_is_active)
    : m_notifications(notifications), m_window_is_active(std::move(window_is_active)) {}

void BatchEndNotification::translated(qsizetype files) {
    notify(files == 1 ? u"Translated 1 file"_s : u"Translated %1 files"_s.arg(files));
}

void BatchEndNotification::failed(const QString& title) {
    notify(title);
}

void BatchEndNotification::notify(const QString& summary) {
    // The box tells the details; the notification only calls the user back to it.
    if (!m_window_is_active()) m_notifications.notify(summary, {});
}
