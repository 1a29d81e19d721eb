// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>
#include <optional>
#include <vector>

namespace apertium {

// What the dispatcher knows of one of a pair's chains as a text comes for the pair.
struct ChainLoad {
    qsizetype holding = 0;
    // One of its stages beyond the first has a text waiting behind the one it holds.
    bool held_up = false;
    // How many cores its stages keep busy side by side; nullopt until measured.
    std::optional<double> cores_kept_busy;
};

// Whether a pair's next text is better off in a chain of its own than in one it has. A chain
// holds its pair's dictionaries and takes its stages' loading time, so another starts only where
// it would work while the others could not: every chain is held up at a stage, and together they
// keep fewer cores busy than the machine has (a chain not yet measured counts as one core).
class ChainCount {
public:
    ChainCount(int cores, int most) : m_cores(cores), m_most(most) {}

    bool another_helps(const std::vector<ChainLoad>& chains) const;

private:
    static bool one_is_free(const std::vector<ChainLoad>& chains);
    static bool all_held_up(const std::vector<ChainLoad>& chains);
    static double cores_kept_busy(const std::vector<ChainLoad>& chains);

    int m_cores;
    int m_most;
};

}  // namespace apertium
