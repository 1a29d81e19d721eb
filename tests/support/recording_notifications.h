// SPDX-License-Identifier: MIT
#pragma once

#include "notifications/desktop_notifications.h"

#include <QList>
#include <QString>

// Desktop notifications that are recorded, and shown nowhere.
class RecordingNotifications final : public DesktopNotifications {
public:
    struct Notification {
        QString summary;
        QString body;
        bool operator==(const Notification&) const = default;
    };

    void notify(const QString& summary, const QString& body) override {
        sent.append({summary, body});
    }

    QList<Notification> sent;
};
