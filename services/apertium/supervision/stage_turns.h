// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>
#include <vector>

namespace apertium {

// Turns at the state that every stage of one kind shares in this program (Apertium's tagger keeps
// the tags of the text it tags in process-wide variables): one stage holds a text at a time.
// A chain that cannot have its turn now is woken through its descriptor when a turn is free.
class StageTurns {
public:
    static StageTurns& shared();

    // Takes the turn for holder when it is free (or holder's already), else notes wake_fd to be
    // written to when it frees.
    bool take(const void* holder, int wake_fd);
    void give_back(const void* holder);
    // holder will not wait for a turn any more (its chain has ended).
    void forget(const void* holder, int wake_fd);

private:
    std::mutex m_mutex;
    const void* m_holder = nullptr;
    std::vector<int> m_waiting;  // wake descriptors
};

}  // namespace apertium
