// SPDX-License-Identifier: MIT
#pragma once

#include "notifications/desktop_notifications.h"

#include <QString>
#include <memory>

// Desktop notifications through a plugin (DesktopNotificationsPlugin) that is loaded when the
// first one is sent, so that what it needs costs nothing at start-up. Where the plugin is missing
// or will not load, nothing is shown and nothing else changes: a notification is a nicety.
class LoadedDesktopNotifications final : public DesktopNotifications {
public:
    // plugin: the plugin's file, with or without its suffix.
    LoadedDesktopNotifications(QString plugin, QString application_name, QString desktop_id);
    ~LoadedDesktopNotifications() override;
    LoadedDesktopNotifications(const LoadedDesktopNotifications&) = delete;
    LoadedDesktopNotifications& operator=(const LoadedDesktopNotifications&) = delete;

    void notify(const QString& summary, const QString& body) override;

private:
    DesktopNotifications* loaded();

    QString m_plugin;
    QString m_application_name;
    QString m_desktop_id;
    bool m_tried = false;
    std::unique_ptr<DesktopNotifications> m_notifications;
};
