// SPDX-License-Identifier: MIT
#include "apertium/running/thread_census.h"

namespace apertium {

ThreadCensus& ThreadCensus::shared() {
    static ThreadCensus census;
    return census;
}

ThreadCensus::~ThreadCensus() {
    // A stage still at work on a text it was given ends once it has read to the end of its
    // input, which its chain closed as it ended.
    wait_for_all(std::chrono::seconds(30));
}

void ThreadCensus::started() {
    const std::scoped_lock lock(m_mutex);
    ++m_running;
}

void ThreadCensus::ended() {
    const std::scoped_lock lock(m_mutex);
    --m_running;
    m_changed.notify_all();
}

bool ThreadCensus::wait_for_all(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_running == 0; });
}

}  // namespace apertium
