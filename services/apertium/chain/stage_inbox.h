// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain_plan.h"
#include "apertium/chain/segment.h"

#include <QByteArray>
#include <QByteArrayView>
#include <deque>

namespace apertium {

// What waits in the chain to go into one stage: segments of texts, in the order they go in, and
// how much of the first is written.
class StageInbox {
public:
    bool empty() const { return m_segments.empty(); }
    const Segment& front() const { return m_segments.front(); }
    const std::deque<Segment>& segments() const { return m_segments; }
    // What it holds that is not written yet.
    qsizetype bytes() const { return m_bytes; }

    // A segment that goes in as it is.
    void push(Segment segment);
    // The next bytes of text from the stage before, joined to the text's last segment where they
    // can be.
    void add(ChainTextId text, QByteArray bytes, bool ends_text);

    // What of the first segment is still to be written, and that some more of it was.
    QByteArrayView unwritten() const;
    void written(qsizetype bytes);
    bool front_all_written() const;
    // The first segment goes, written or not.
    void drop_front();
    void clear();

private:
    std::deque<Segment> m_segments;
    qsizetype m_bytes = 0;
    qsizetype m_front_written = 0;
};

}  // namespace apertium
