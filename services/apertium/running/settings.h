// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/supervision/stage_watch.h"

#include <QString>
#include <QThread>
#include <algorithm>
#include <chrono>

struct EmbeddedApertiumSettings {
    // Apertium's data folder, whose modes folder holds the installed pairs.
    QString data_folder = QStringLiteral("/usr/share/apertium");
    // At most this many chains of one pair run side by side. A text goes whole through one chain,
    // whose stages work on it and the texts after it side by side; another chain starts only
    // when every chain the pair has is held up at one of its stages and together they keep fewer
    // than `cores` cores busy.
    int pipelines_per_pair = default_pipelines_per_pair();
    // The cores the engine may keep busy.
    int cores = QThread::idealThreadCount();
    // A stage has stopped working when, while it holds a text and has what it needs to go on, it
    // uses no processor time, is not ready to run and moves no bytes for this long: nothing
    // Apertium does (loading dictionaries included) sits that still.
    std::chrono::milliseconds stall_time{std::chrono::seconds(10)};
    // The processor time a stage may use on a text before it counts as caught in a loop: Debian's
    // slowest pairs use about 10 s a KiB all stages together (Nynorsk to Danish), so this leaves
    // room three times over on the longest section, and for loading a pair's dictionaries.
    std::chrono::milliseconds cpu_time_base{std::chrono::seconds(120)};
    std::chrono::milliseconds cpu_time_per_kib{std::chrono::seconds(30)};
    // Waiting for the disk counts as work for this long at a time; a stage stuck there longer
    // (a file system that no longer answers) counts as doing nothing.
    std::chrono::milliseconds disk_wait{std::chrono::seconds(60)};
    // The languages' analysers that judge a text's language stay loaded for the next texts while
    // they take no more than this (as estimated from their data files): enough for a dozen of
    // Debian's languages, or three of its largest.
    qint64 judging_memory = 512LL * 1024 * 1024;

    StageWatch::Limits watch_limits() const {
        return {stall_time, cpu_time_base, cpu_time_per_kib,
                std::clamp(stall_time / 10, std::chrono::milliseconds(50),
                           std::chrono::milliseconds(1000)),
                disk_wait};
    }

    // One for each core, capped, since each chain holds its pair's dictionaries.
    static int default_pipelines_per_pair() {
        return std::clamp(QThread::idealThreadCount(), 1, 8);
    }
};
