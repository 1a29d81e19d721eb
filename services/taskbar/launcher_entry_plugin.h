// SPDX-License-Identifier: MIT
#pragma once

#include "taskbar/taskbar_progress_plugin.h"

#include <QObject>

// The plugin that holds the program's use of D-Bus, loaded at the first run, so that the program
// does not link QtDBus and runs nothing of it at start-up: its progress is LauncherEntryProgress.
class LauncherEntryPlugin final : public QObject, public TaskbarProgressPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID FT_TASKBAR_PROGRESS_PLUGIN_IID)
    Q_INTERFACES(TaskbarProgressPlugin)

public:
    std::unique_ptr<TaskbarProgress> create(const QString& desktop_id) override;
};
