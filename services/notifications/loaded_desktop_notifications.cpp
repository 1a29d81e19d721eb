// SPDX-License-Identifier: MIT
#include "notifications/loaded_desktop_notifications.h"

#include "notifications/desktop_notifications_plugin.h"

#include <QPluginLoader>
#include <utility>

LoadedDesktopNotifications::LoadedDesktopNotifications(QString plugin, QString application_name,
                                                       QString desktop_id)
    : m_plugin(std::move(plugin)),
      m_application_name(std::move(application_name)),
      m_desktop_id(std::move(desktop_id)) {}

// The plugin stays loaded for the life of the program: its code goes with the program.
LoadedDesktopNotifications::~LoadedDesktopNotifications() = default;

void LoadedDesktopNotifications::notify(const QString& summary, const QString& body) {
    if (DesktopNotifications* notifications = loaded()) notifications->notify(summary, body);
}

DesktopNotifications* LoadedDesktopNotifications::loaded() {
    if (!std::exchange(m_tried, true)) {
        QPluginLoader loader(m_plugin);
        if (auto* plugin = qobject_cast<DesktopNotificationsPlugin*>(loader.instance()))
            m_notifications = plugin->create(m_application_name, m_desktop_id);
    }
    return m_notifications.get();
}
