// SPDX-License-Identifier: MIT
#include "notifications/freedesktop_notifications_plugin.h"

#include "notifications/freedesktop_notifications.h"

std::unique_ptr<DesktopNotifications> FreedesktopNotificationsPlugin::create(
    const QString& application_name, const QString& desktop_id) {
    return std::make_unique<FreedesktopNotifications>(application_name, desktop_id);
}
