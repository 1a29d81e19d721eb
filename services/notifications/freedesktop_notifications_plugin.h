// SPDX-License-Identifier: MIT
#pragma once

#include "notifications/desktop_notifications_plugin.h"

#include <QObject>

// The plugin that holds the program's D-Bus calls for notifications, loaded when the first batch
// ends out of the user's sight, so that the program does not link QtDBus and runs nothing of it at
// start-up: its notifications are FreedesktopNotifications.
class FreedesktopNotificationsPlugin final : public QObject, public DesktopNotificationsPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID FT_DESKTOP_NOTIFICATIONS_PLUGIN_IID)
    Q_INTERFACES(DesktopNotificationsPlugin)

public:
    std::unique_ptr<DesktopNotifications> create(const QString& application_name,
                                                 const QString& desktop_id) override;
};
