// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/running/pipeline_watch.h"

#include <QString>
#include <QThread>
#include <algorithm>
#include <chrono>

struct EmbeddedApertiumSettings {
    // Apertium's data folder, whose modes folder holds the installed pairs.
    QString data_folder = QStringLiteral("/usr/share/apertium");
    // At most this many pipelines of one pair run side by side, each text in one of them: its
    // sections go through one tagger in order, as Apertium's own command tags a whole file, and
    // the programs of one pipeline work on them side by side.
    int pipelines_per_pair = default_pipelines_per_pair();
    // A pipeline has stopped working when, while a text waits, none of its programs uses the
    // processor or is ready to, and no answer comes, for this long: nothing Apertium does
    // (loading dictionaries included) sits that still.
    std::chrono::milliseconds stall_time{std::chrono::seconds(10)};
    // The processor time a pipeline may use on a text before it counts as caught in a loop:
    // Debian's slowest pairs use about 10 s a KiB (Nynorsk to Danish), so this leaves room
    // three times over on the longest section, and for loading a pair's dictionaries.
    std::chrono::milliseconds cpu_time_base{std::chrono::seconds(120)};
    std::chrono::milliseconds cpu_time_per_kib{std::chrono::seconds(30)};

    PipelineWatch::Limits watch_limits() const {
        return {stall_time, cpu_time_base, cpu_time_per_kib,
                std::clamp(stall_time / 10, std::chrono::milliseconds(50),
                           std::chrono::milliseconds(1000))};
    }

    // One for each core: a small text leaves cores idle in one pipeline, whose programs work
    // on it one after another. Capped, since each pipeline holds its pair's dictionaries.
    static int default_pipelines_per_pair() {
        return std::clamp(QThread::idealThreadCount(), 1, 8);
    }
};
