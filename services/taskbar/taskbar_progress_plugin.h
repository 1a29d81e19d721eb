// SPDX-License-Identifier: MIT
#pragma once

#include "taskbar/taskbar_progress.h"

#include <QString>
#include <QtPlugin>
#include <memory>

// What a plugin that shows progress on the task bar gives the program.
class TaskbarProgressPlugin {
public:
    virtual ~TaskbarProgressPlugin() = default;

    // The progress on the entry of the installed desktop file desktop_id ("name", for
    // name.desktop).
    virtual std::unique_ptr<TaskbarProgress> create(const QString& desktop_id) = 0;
};

#define FT_TASKBAR_PROGRESS_PLUGIN_IID \
    "io.github.filetranslator.FileTranslator.TaskbarProgressPlugin/1"
Q_DECLARE_INTERFACE(TaskbarProgressPlugin, FT_TASKBAR_PROGRESS_PLUGIN_IID)
