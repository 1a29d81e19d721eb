// SPDX-License-Identifier: MIT
#pragma once

#include "notifications/desktop_notifications.h"

#include <QString>

// Notifications through the desktop's notification service on the session bus
// (org.freedesktop.Notifications.Notify), which GNOME, KDE Plasma, Xfce, MATE, Cinnamon, LXQt
// and the stand-alone daemons (dunst, mako) offer. Without a session bus, or with no service on
// it, nothing is shown and nothing is said.
class FreedesktopNotifications final : public DesktopNotifications {
public:
    FreedesktopNotifications(QString application_name, QString desktop_id);

    void notify(const QString& summary, const QString& body) override;

private:
    QString m_application_name;
    QString m_desktop_id;  // also the name of the installed icon
};
