// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>
#include <chrono>
#include <optional>

// Tells a stage that has stopped working from one that is only slow, by what it does rather than
// by the clock alone: a machine that is busy, or a pair that is slow, must not count as broken.
// One watch follows one stage through one text.
//
// Stalled: while it holds a text and has what it needs to go on, it used no processor time, was
// not ready to run, took nothing in and gave nothing out, for the stall time. That is a deadlock
// (a stage waiting for something that never comes), and no amount of waiting ends it.
// Over its bound: it went on working but used more processor time on the text than any pair
// needs for a text of its size (a stage in an endless loop).
class StageWatch {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::chrono::milliseconds stall_time;
        // Processor time allowed for a text: base, and per_kib for each KiB of it.
        std::chrono::milliseconds cpu_base;
        std::chrono::milliseconds cpu_per_kib;
        // How often stages are looked at; a longer gap between two looks means the chain itself
        // was kept from looking, and that time does not count against the stage.
        std::chrono::milliseconds look_every;
        // Waiting for the disk counts as working for this long at a time, and no longer.
        std::chrono::milliseconds disk_wait;
    };

    enum class Verdict { working, stalled, over_cpu };

    // What one look at the stage found since the look before.
    struct Look {
        // Processor time it used; nullopt where it cannot be told.
        std::optional<std::chrono::milliseconds> cpu_used;
        bool runnable = false;
        bool waiting_for_disk = false;
        bool moved_bytes = false;  // took some of its input or gave some output
        // It waits on the chain, not the other way round: for more of its text, or for its
        // output to be read.
        bool waits_on_chain = false;
    };

    StageWatch(const Limits& limits, qint64 text_bytes, Clock::time_point now);

    Verdict look(Clock::time_point now, const Look& look);

    std::chrono::milliseconds cpu_used() const { return m_cpu_used; }
    std::chrono::milliseconds cpu_bound() const { return m_cpu_bound; }
    std::chrono::milliseconds stall_time() const { return m_limits.stall_time; }

private:
    Limits m_limits;
    std::chrono::milliseconds m_cpu_bound;
    std::chrono::milliseconds m_cpu_used{0};
    Clock::time_point m_last_active;
    Clock::time_point m_last_look;
    std::optional<Clock::time_point> m_disk_wait_since;
};
