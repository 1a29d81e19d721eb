// SPDX-License-Identifier: MIT
#include "apertium/supervision/stage_watch.h"

using namespace std::chrono;

StageWatch::StageWatch(const Limits& limits, qint64 text_bytes, Clock::time_point now)
    : m_limits(limits),
      m_cpu_bound(limits.cpu_base + limits.cpu_per_kib * (text_bytes / 1024 + 1)),
      m_last_active(now),
      m_last_look(now) {}

StageWatch::Verdict StageWatch::look(Clock::time_point now, const Look& look) {
    const bool we_were_away = now - m_last_look > 2 * m_limits.look_every;
    m_last_look = now;
    const milliseconds cpu = look.cpu_used.value_or(milliseconds::zero());
    m_cpu_used += cpu;
    if (look.waiting_for_disk) {
        if (!m_disk_wait_since) m_disk_wait_since = now;
    } else {
        m_disk_wait_since.reset();
    }
    const bool disk_wait_allowed =
        m_disk_wait_since && now - *m_disk_wait_since < m_limits.disk_wait;
    // While the chain was busy itself it neither fed the stage nor read it, so the stage could
    // only wait for it.
    if (we_were_away || cpu > milliseconds::zero() || look.runnable || look.moved_bytes ||
        look.waits_on_chain || disk_wait_allowed)
        m_last_active = now;
    if (m_cpu_used > m_cpu_bound) return Verdict::over_cpu;
    if (now - m_last_active >= m_limits.stall_time) return Verdict::stalled;
    return Verdict::working;
}
