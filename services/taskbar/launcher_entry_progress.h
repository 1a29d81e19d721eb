// SPDX-License-Identifier: MIT
#pragma once

#include "taskbar/taskbar_progress.h"

#include <QString>
#include <QVariantMap>

// Progress told through the launcher-entry signal on the session bus
// (com.canonical.Unity.LauncherEntry.Update), which KDE Plasma's task manager, Ubuntu's dock,
// Dash to Dock, Plank and Latte show on the entry of the desktop file it names. Without a
// session bus nothing is sent.
class LauncherEntryProgress final : public TaskbarProgress {
public:
    explicit LauncherEntryProgress(const QString& desktop_id);

    void show_progress(double fraction) override;
    void hide_progress() override;

private:
    void update(const QVariantMap& properties) const;

    QString m_application_uri;  // application://ID.desktop
};
