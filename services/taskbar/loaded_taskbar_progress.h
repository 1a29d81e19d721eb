// SPDX-License-Identifier: MIT
#pragma once

#include "taskbar/taskbar_progress.h"

#include <QString>
#include <memory>

// Progress on the task bar through a plugin (TaskbarProgressPlugin) that is loaded when progress
// is first shown, so that what it needs costs nothing at start-up. Where the plugin is missing or
// will not load, no progress is shown and nothing else changes: the task bar is a nicety.
class LoadedTaskbarProgress final : public TaskbarProgress {
public:
    // plugin: the plugin's file, with or without its suffix.
    LoadedTaskbarProgress(QString plugin, QString desktop_id);
    ~LoadedTaskbarProgress() override;
    LoadedTaskbarProgress(const LoadedTaskbarProgress&) = delete;
    LoadedTaskbarProgress& operator=(const LoadedTaskbarProgress&) = delete;

    void show_progress(double fraction) override;
    void hide_progress() override;

private:
    TaskbarProgress* loaded();

    QString m_plugin;
    QString m_desktop_id;
    bool m_tried = false;
    std::unique_ptr<TaskbarProgress> m_progress;
};
