// SPDX-License-Identifier: MIT
#pragma once

#include "batch_end.h"

#include <QtGlobal>
#include <functional>

class DesktopNotifications;

// The end of a batch told by a desktop notification to a user who is not at the window: while a
// long batch runs they may have gone to another one, and the box that tells the outcome waits
// unseen behind it. At the window the box tells it, and no notification is sent. Whether the user
// is there is asked as the batch ends, before the box: the box waits for the user, and news of
// the end that came when it closed would come too late.
class BatchEndNotification final : public BatchEnd {
public:
    BatchEndNotification(DesktopNotifications& notifications,
                         std::function<bool()> window_is_active);

    // "Translated N files".
    void translated(qsizetype files) override;
    // The error box's title.
    void failed(const QString& title) override;

private:
    void notify(const QString& summary);

    DesktopNotifications& m_notifications;
    std::function<bool()> m_window_is_active;
};
