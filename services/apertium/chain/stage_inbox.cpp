// SPDX-License-Identifier: MIT
#include "apertium/chain/stage_inbox.h"

#include <utility>

namespace apertium {

namespace {

// Pieces of one text are joined into segments of up to this size on their way into a stage.
constexpr qsizetype segment_size = 256 * 1024;

}  // namespace

void StageInbox::push(Segment segment) {
    m_bytes += segment.bytes.size();
    m_segments.push_back(std::move(segment));
}

void StageInbox::add(ChainTextId text, QByteArray bytes, bool ends_text) {
    m_bytes += bytes.size();
    // Pieces of one text run together, so that the next stage gets few, large writes; a
    // piece being written is not added to, so that what is written can go.
    if (!m_segments.empty() && m_segments.back().text == text && !m_segments.back().ends_text &&
        m_segments.back().bytes.size() < segment_size &&
        (m_segments.size() > 1 || m_front_written == 0)) {
        m_segments.back().bytes += bytes;
        m_segments.back().ends_text = ends_text;
    } else {
        m_segments.push_back({text, std::move(bytes), ends_text});
    }
}

QByteArrayView StageInbox::unwritten() const {
    return QByteArrayView(m_segments.front().bytes).sliced(m_front_written);
}

void StageInbox::written(qsizetype bytes) {
    m_front_written += bytes;
    m_bytes -= bytes;
}

bool StageInbox::front_all_written() const {
    return m_front_written >= m_segments.front().bytes.size();
}

void StageInbox::drop_front() {
    m_bytes -= m_segments.front().bytes.size() - m_front_written;
    m_front_written = 0;
    m_segments.pop_front();
}

void StageInbox::clear() {
    m_segments.clear();
    m_bytes = 0;
    m_front_written = 0;
}

}  // namespace apertium
