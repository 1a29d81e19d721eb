// SPDX-License-Identifier: MIT
#pragma once

class QString;

// Notifications shown by the desktop, outside the program's window.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;

    // Shows a notification with summary, its one line, and body, which may be empty.
    virtual void notify(const QString& summary, const QString& body) = 0;
};
