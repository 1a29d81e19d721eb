// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>
#include <utility>

// The resident memory (KiB) and number of the process pid and all its descendants now.
std::pair<qint64, int> process_tree_now(qint64 pid);
