// SPDX-License-Identifier: MIT
#pragma once

#include "notifications/desktop_notifications.h"

#include <QString>
#include <QtPlugin>
#include <memory>

// What a plugin that sends desktop notifications gives the program.
class DesktopNotificationsPlugin {
public:
    virtual ~DesktopNotificationsPlugin() = default;

    // Notifications from application_name, which the desktop matches to the installed desktop
    // file desktop_id ("name", for name.desktop) and to the icon of the same name.
    virtual std::unique_ptr<DesktopNotifications> create(const QString& application_name,
                                                         const QString& desktop_id) = 0;
};

#define FT_DESKTOP_NOTIFICATIONS_PLUGIN_IID \
    "io.github.filetranslator.FileTranslator.DesktopNotificationsPlugin/1"
Q_DECLARE_INTERFACE(DesktopNotificationsPlugin, FT_DESKTOP_NOTIFICATIONS_PLUGIN_IID)
