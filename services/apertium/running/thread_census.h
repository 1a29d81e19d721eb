// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace apertium {

// The threads that chains and their stages run on, which nobody joins: the window's thread never
// waits for one. The program ends only once they have ended (or after a bound), so that none of
// them is still at work while the libraries' own state is torn down.
class ThreadCensus {
public:
    static ThreadCensus& shared();
    ~ThreadCensus();
    ThreadCensus(const ThreadCensus&) = delete;
    ThreadCensus& operator=(const ThreadCensus&) = delete;

    void started();
    void ended();
    // Waits up to timeout for every thread counted to end; whether they all did.
    bool wait_for_all(std::chrono::milliseconds timeout);

private:
    ThreadCensus() = default;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
};

}  // namespace apertium
