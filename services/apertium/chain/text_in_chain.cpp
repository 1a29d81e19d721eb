// SPDX-License-Identifier: MIT
#include "apertium/chain/text_in_chain.h"

#include "apertium/format/frames.h"
#include "apertium/format/txt_format.h"

#include <algorithm>

namespace apertium {

qsizetype TextInChain::cuts() const {
    return std::max<qsizetype>(0, std::ssize(section_ends) - 1);
}

Segment TextInChain::next_segment() {
    Segment segment{id, {}, false};
    const size_t sections = section_ends.size();
    if (dropped) {
        // Ended where its sections were cut, so that no stage is left holding half a token.
        closed = true;
    } else {
        if (sections_given == 0)
            segment.bytes += frame(id);
        else
            segment.bytes += cut_mark(static_cast<qsizetype>(sections_given));
        if (sections > 0) {
            const qsizetype begin = sections_given == 0 ? 0 : section_ends[sections_given - 1];
            const qsizetype end = section_ends[sections_given];
            const bool last = sections_given + 1 == sections;
            segment.bytes += deformat_text(QByteArrayView(utf8).sliced(begin, end - begin), last);
        }
        ++sections_given;
        closed = sections_given >= sections;
    }
    if (closed) {
        segment.bytes += frame(id);
        segment.bytes += '\0';
        segment.ends_text = true;
    }
    return segment;
}

std::optional<qint64> TextInChain::take_answer(QByteArrayView piece,
                                               const std::vector<qsizetype>& cuts_at,
                                               qsizetype cuts_seen) {
    if (assembly)
        assembly->take(piece, cuts_at);
    else
        stream += piece;
    if (!cuts_at.empty() && answer == ChainAnswer::translation) {
        // How far it has come: as many sections as marks are out.
        if (cuts_seen > 0 && static_cast<size_t>(cuts_seen) <= section_ends.size()) {
            const qint64 done = section_ends[static_cast<size_t>(cuts_seen) - 1];
            if (done > done_reported) {
                done_reported = done;
                return done;
            }
        }
    }
    return std::nullopt;
}

QByteArray TextInChain::take_stream() {
    // Without its frames, which the scan checked: its first and last superblanks.
    const QByteArray taken = std::move(stream);
    const qsizetype first_end = taken.indexOf(']');
    const qsizetype last_start = taken.lastIndexOf('[');
    return first_end >= 0 && last_start > first_end
               ? taken.sliced(first_end + 1, last_start - first_end - 1)
               : QByteArray();
}

}  // namespace apertium
