// SPDX-License-Identifier: MIT
#include "apertium/running/chain_count.h"

#include <algorithm>
#include <numeric>

namespace apertium {

bool ChainCount::another_helps(const std::vector<ChainLoad>& chains) const {
    if (chains.empty()) return true;
    if (std::ssize(chains) >= std::max(1, m_most)) return false;
    if (one_is_free(chains) || !all_held_up(chains)) return false;
    return cores_kept_busy(chains) < m_cores;
}

bool ChainCount::one_is_free(const std::vector<ChainLoad>& chains) {
    return std::any_of(chains.begin(), chains.end(),
                       [](const ChainLoad& chain) { return chain.holding == 0; });
}

bool ChainCount::all_held_up(const std::vector<ChainLoad>& chains) {
    return std::all_of(chains.begin(), chains.end(),
                       [](const ChainLoad& chain) { return chain.held_up; });
}

double ChainCount::cores_kept_busy(const std::vector<ChainLoad>& chains) {
    return std::accumulate(chains.begin(), chains.end(), 0.0,
                           [](double sum, const ChainLoad& chain) {
                               return sum + chain.cores_kept_busy.value_or(1.0);
                           });
}

}  // namespace apertium
