// SPDX-License-Identifier: MIT
#include "apertium/format/frames.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace apertium {

namespace {

// Superblanks the text's own layout never makes: those hold only blanks, and a "[" of the text
// itself is escaped.
constexpr QByteArrayView frame_start = "ft-text:";
constexpr QByteArrayView cut_start = "ft-cut:";
// Longer than any frame or mark the program makes.
constexpr qsizetype longest_own_blank = 32;

// The number after prefix in a superblank's content; -1 when it is not one.
qint64 number_after(QByteArrayView content, QByteArrayView prefix) {
    if (!content.startsWith(prefix)) return -1;
    bool ok = false;
    const qint64 number = content.sliced(prefix.size()).toLongLong(&ok);
    return ok && number >= 0 ? number : -1;
}

// Where the next "[" or "\\" is, at or after from; the piece's end when there is none.
qsizetype next_blank_or_escape(QByteArrayView piece, qsizetype from) {
    const char* const begin = piece.data() + from;
    const char* const end = piece.data() + piece.size();
    const auto* blank = static_cast<const char*>(std::memchr(begin, '[', end - begin));
    const char* const until = blank ? blank : end;
    const auto* escape = static_cast<const char*>(std::memchr(begin, '\\', until - begin));
    return (escape ? escape : until) - piece.data();
}

}  // namespace

QByteArray frame(quint64 number) {
    return '[' + frame_start.toByteArray() + QByteArray::number(number) + ']';
}

QByteArray cut_mark(qsizetype cut) {
    return '[' + cut_start.toByteArray() + QByteArray::number(cut) + ']';
}

AnswerScan::AnswerScan(quint64 text, qsizetype cuts)
    : m_text(text), m_cuts(cuts), m_seen(static_cast<size_t>(std::max<qsizetype>(0, cuts))) {}

std::vector<qsizetype> AnswerScan::take(QByteArrayView piece) {
    std::vector<qsizetype> cuts_at;
    for (qsizetype i = 0; i < piece.size() && m_sound; ++i) {
        if (m_state == State::text && m_frames == 1) {
            // Inside the text only a superblank or an escape matters: skip to the next.
            const qsizetype next = next_blank_or_escape(piece, i);
            m_bytes += next - i;
            i = next;
            if (i == piece.size()) break;
        }
        const char c = piece[i];
        switch (m_state) {
            case State::text:
                // Nothing may come before the opening frame, nor after the closing one.
                if (m_frames == 0 || m_frame_last) m_sound = c == '[' && m_bytes == 0;
                if (c == '\\') m_state = State::escaped;
                if (c == '[') {
                    m_state = State::blank;
                    m_blank.clear();
                    m_blank_long = false;
                }
                break;
            case State::escaped:
                m_state = State::text;
                break;
            case State::blank_escaped:
                m_state = State::blank;
                break;
            case State::blank:
                if (c == ']') {
                    const qsizetype cuts_before = m_cuts_seen;
                    end_of_blank();
                    m_state = State::text;
                    if (m_cuts_seen > cuts_before) cuts_at.push_back(i + 1);
                    break;
                }
                if (c == '\\') m_state = State::blank_escaped;
                if (m_blank.size() < longest_own_blank)
                    m_blank += c;
                else
                    m_blank_long = true;
                break;
        }
        ++m_bytes;
    }
    return cuts_at;
}

void AnswerScan::end_of_blank() {
    const bool first = m_frames == 0;
    if (m_blank_long) {
        m_sound = !first;  // the text's own layout, which must follow its opening frame
        return;
    }
    if (const qint64 text = number_after(m_blank, frame_start); text >= 0) {
        m_sound = std::cmp_equal(text, m_text) && ++m_frames <= 2;
        m_frame_last = m_frames == 2;
        return;
    }
    if (first) {
        m_sound = false;
        return;
    }
    if (const qint64 cut = number_after(m_blank, cut_start); cut >= 0) {
        m_sound = cut >= 1 && cut <= m_cuts && !m_seen[static_cast<size_t>(cut - 1)];
        if (m_sound) {
            m_seen[static_cast<size_t>(cut - 1)] = true;
            ++m_cuts_seen;
        }
    }
}

bool AnswerScan::sound_when_whole() const {
    return m_sound && m_state == State::text && m_frames == 2 && m_frame_last &&
           m_cuts_seen == m_cuts;
}

}  // namespace apertium
