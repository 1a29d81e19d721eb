// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>
#include <chrono>
#include <optional>

namespace apertium {

// What a stage is doing, as the system counts it.
struct StageActivity {
    // The processor time it has used since it started: a program's with every process it
    // started, a thread's its own. nullopt where it cannot be read.
    std::optional<std::chrono::milliseconds> cpu_time;
    // Running or ready to run, rather than waiting for its input or output.
    bool runnable = false;
    // Waiting for the disk (or another uninterruptible wait): it works, though it uses no
    // processor time.
    bool waiting_for_disk = false;
};

// The processor time a process and every process under it used, and whether any of them is
// running or waiting for the disk, from /proc; nullopt where it cannot be read.
std::optional<StageActivity> process_tree_activity(pid_t pid);

// The same of one thread of this program, by its thread id; nullopt where /proc cannot be read.
std::optional<StageActivity> thread_activity(pid_t tid);

}  // namespace apertium
