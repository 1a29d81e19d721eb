// SPDX-License-Identifier: MIT
#include "apertium/running/pipeline_watch.h"

#include <numeric>

using namespace std::chrono;

void PipelineWatch::queued(qsizetype bytes, Clock::time_point now) {
    if (m_bounds.empty()) {
        m_cpu_used = {};
        active(now);
        m_last_look = now;
    }
    m_bounds.emplace_back(m_limits.cpu_base + m_limits.cpu_per_kib * (bytes / 1024 + 1));
}

void PipelineWatch::answered(Clock::time_point now) {
    if (m_bounds.empty()) return;
    m_bounds.pop_front();
    // The next text's clock starts now: what came before was the answered one's work.
    m_cpu_used = {};
    active(now);
}

PipelineWatch::Verdict PipelineWatch::look(Clock::time_point now, milliseconds cpu_used,
                                           bool any_running) {
    const bool we_were_away = now - m_last_look > 2 * m_limits.look_every;
    m_last_look = now;
    if (m_bounds.empty()) return Verdict::working;
    m_cpu_used += cpu_used;
    // While this program was busy itself it read nothing, so the pipeline could only wait for it.
    if (we_were_away || cpu_used > milliseconds::zero() || any_running) active(now);
    if (m_cpu_used > cpu_bound()) return Verdict::over_cpu;
    if (quiet_for(now) >= m_limits.stall_time) return Verdict::stalled;
    return Verdict::working;
}

milliseconds PipelineWatch::quiet_for(Clock::time_point now) const {
    return duration_cast<milliseconds>(now - m_last_active);
}

milliseconds PipelineWatch::cpu_bound() const {
    // The texts behind the head are worked on by the first programs at the same time.
    return std::reduce(m_bounds.begin(), m_bounds.end(), milliseconds::zero());
}
