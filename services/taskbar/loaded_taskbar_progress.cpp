// SPDX-License-Identifier: MIT
#include "taskbar/loaded_taskbar_progress.h"

#include "taskbar/taskbar_progress_plugin.h"

#include <QPluginLoader>
#include <utility>

// Passes each call on to a progress object that loaded() gets from the plugin at first use, and
// drops the call when there is none.
LoadedTaskbarProgress::LoadedTaskbarProgress(QString plugin, QString desktop_id)
    : m_plugin(std::move(plugin)), m_desktop_id(std::move(desktop_id)) {}

// The plugin stays loaded for the life of the program: its code goes with the program.
LoadedTaskbarProgress::~LoadedTaskbarProgress() = default;

void LoadedTaskbarProgress::show_progress(double fraction) {
    if (TaskbarProgress* progress = loaded()) progress->show_progress(fraction);
}

void LoadedTaskbarProgress::hide_progress() {
    if (TaskbarProgress* progress = loaded()) progress->hide_progress();
}

TaskbarProgress* LoadedTaskbarProgress::loaded() {
    // The flag is set before loading, so a failed load is not tried again at every later call.
    if (!std::exchange(m_tried, true)) {
        // Destroying the loader does not unload the plugin, so m_progress keeps its code.
        QPluginLoader loader(m_plugin);
        // A failed load gives a null instance, which the cast passes on as null.
        if (auto* plugin = qobject_cast<TaskbarProgressPlugin*>(loader.instance()))
            m_progress = plugin->create(m_desktop_id);
    }
    return m_progress.get();
}
