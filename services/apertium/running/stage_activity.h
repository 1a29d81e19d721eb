// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/running/stage.h"

#include <sys/types.h>
#include <optional>

namespace apertium {

// The processor time a process and every process under it used, and whether any of them is
// running or waiting for the disk, from /proc; nullopt where it cannot be read.
std::optional<StageActivity> process_tree_activity(pid_t pid);

// The same of one thread of this program, by its thread id; nullopt where /proc cannot be read.
std::optional<StageActivity> thread_activity(pid_t tid);

}  // namespace apertium
