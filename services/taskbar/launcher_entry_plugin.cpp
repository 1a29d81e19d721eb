// SPDX-License-Identifier: MIT
// The plugin that holds the program's use of D-Bus, loaded at the first run, so that starting the
// program does not load QtDBus.
#include "taskbar/launcher_entry_progress.h"
#include "taskbar/taskbar_progress_plugin.h"

#include <QObject>

class LauncherEntryPlugin final : public QObject, public TaskbarProgressPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID FT_TASKBAR_PROGRESS_PLUGIN_IID)
    Q_INTERFACES(TaskbarProgressPlugin)

public:
    std::unique_ptr<TaskbarProgress> create(const QString& desktop_id) override {
        return std::make_unique<LauncherEntryProgress>(desktop_id);
    }
};

#include "launcher_entry_plugin.moc"
