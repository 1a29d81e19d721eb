// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>
#include <chrono>
#include <deque>

// Tells a pipeline that has stopped working from one that is only slow, by what its programs do
// rather than by the clock alone: a machine that is busy, or a pair that is slow, must not
// count as broken.
//
// Stalled: while a text waits, none of the programs used the processor, none was ready to run,
// and no answer came, for stall_time. That is a deadlock (a program waiting for input that
// never comes), and no amount of waiting ends it.
// Over its bound: the programs went on working but used more processor time than any pair
// needs for the texts they hold (a program in an endless loop).
class PipelineWatch {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::chrono::milliseconds stall_time;
        // Processor time allowed for a text: base, and per_kib for each KiB of it.
        std::chrono::milliseconds cpu_base;
        std::chrono::milliseconds cpu_per_kib;
        // How often the programs are looked at; a longer gap between two looks means this
        // program was busy itself, and that time does not count against the pipeline.
        std::chrono::milliseconds look_every;
    };

    enum class Verdict { working, stalled, over_cpu };

    explicit PipelineWatch(const Limits& limits) : m_limits(limits) {}

    void queued(qsizetype bytes, Clock::time_point now);
    void answered(Clock::time_point now);
    // What a look at the programs found: the processor time they used since the last look, and
    // whether any of them is running or ready to run.
    Verdict look(Clock::time_point now, std::chrono::milliseconds cpu_used, bool any_running);

    std::chrono::milliseconds quiet_for(Clock::time_point now) const;
    std::chrono::milliseconds stall_time() const { return m_limits.stall_time; }
    std::chrono::milliseconds cpu_used() const { return m_cpu_used; }
    std::chrono::milliseconds cpu_bound() const;

private:
    void active(Clock::time_point now) { m_last_active = now; }

    Limits m_limits;
    std::deque<std::chrono::milliseconds> m_bounds;  // of each text waiting, oldest first
    std::chrono::milliseconds m_cpu_used{0};  // since the oldest waiting text was at the head
    Clock::time_point m_last_active;
    Clock::time_point m_last_look;
};
