// SPDX-License-Identifier: MIT
#include "notifications/freedesktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <utility>

using namespace Qt::StringLiterals;

FreedesktopNotifications::FreedesktopNotifications(QString application_name, QString desktop_id)
    : m_application_name(std::move(application_name)), m_desktop_id(std::move(desktop_id)) {}

void FreedesktopNotifications::notify(const QString& summary, const QString& body) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
        u"org.freedesktop.Notifications"_s, u"Notify"_s);
    const uint replaces_none = 0;
    const int servers_own_timeout = -1;
    call << m_application_name << replaces_none << m_desktop_id << summary << body << QStringList()
         << QVariantMap{{u"desktop-entry"_s, m_desktop_id}} << servers_own_timeout;
    // Sent without waiting: the id it answers is of no use here, and an answer that never comes
    // (no service, one that hangs) must not hold the window back.
    bus.send(call);
}
