// SPDX-License-Identifier: MIT
#include "taskbar/launcher_entry_plugin.h"

#include "taskbar/launcher_entry_progress.h"

// Hands the loading side a fresh D-Bus progress object, which the caller then owns.
std::unique_ptr<TaskbarProgress> LauncherEntryPlugin::create(const QString& desktop_id) {
    return std::make_unique<LauncherEntryProgress>(desktop_id);
}
