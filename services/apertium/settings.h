// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QThread>
#include <algorithm>
#include <chrono>

struct EmbeddedApertiumSettings {
    // Apertium's data folder, whose modes folder holds the installed pairs.
    QString data_folder = QStringLiteral("/usr/share/apertium");
    // At most this many pipelines of one pair run side by side.
    int pipelines_per_pair = default_pipelines_per_pair();
    // A long text streams through each pipeline and keeps about two cores busy in each, so it
    // takes fewer of them; more would only take turns on the same cores.
    int pipelines_for_long_texts = std::max(1, default_pipelines_per_pair() / 2);
    // How long a pipeline may take over a section before it counts as stalled: far more than
    // Apertium needs on a slow machine, with room for loading a pair's dictionaries.
    std::chrono::milliseconds base_time_limit{std::chrono::seconds(30)};
    std::chrono::milliseconds time_limit_per_kib{std::chrono::milliseconds(500)};

    // One for each core: a small text leaves cores idle in one pipeline, whose programs work
    // on it one after another. Capped, since each pipeline holds its pair's dictionaries.
    static int default_pipelines_per_pair() {
        return std::clamp(QThread::idealThreadCount(), 1, 8);
    }
};
