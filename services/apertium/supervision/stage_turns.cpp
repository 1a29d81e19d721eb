// SPDX-License-Identifier: MIT
#include "apertium/supervision/stage_turns.h"

#include <unistd.h>
#include <algorithm>
#include <cstdint>

namespace apertium {

StageTurns& StageTurns::shared() {
    // Never destroyed: a chain's thread may still end after the program's statics are gone.
    static auto* const turns = new StageTurns;
    return *turns;
}

bool StageTurns::take(const void* holder, int wake_fd) {
    const std::scoped_lock lock(m_mutex);
    if (m_holder == nullptr || m_holder == holder) {
        m_holder = holder;
        return true;
    }
    if (std::find(m_waiting.begin(), m_waiting.end(), wake_fd) == m_waiting.end())
        m_waiting.push_back(wake_fd);
    return false;
}

void StageTurns::give_back(const void* holder) {
    std::vector<int> waiting;
    {
        const std::scoped_lock lock(m_mutex);
        if (m_holder != holder) return;
        m_holder = nullptr;
        waiting.swap(m_waiting);
        // Woken while the lock is held, so that no chain forgets its descriptor (and closes it)
        // in between.
        for (const int fd : waiting) {
            const std::uint64_t one = 1;
            (void)!write(fd, &one, sizeof one);
        }
    }
}

void StageTurns::forget(const void* holder, int wake_fd) {
    {
        const std::scoped_lock lock(m_mutex);
        std::erase(m_waiting, wake_fd);
    }
    give_back(holder);
}

}  // namespace apertium
