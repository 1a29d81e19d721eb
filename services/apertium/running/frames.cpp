// SPDX-License-Identifier: MIT
#include "apertium/running/frames.h"

namespace apertium {

namespace {

// A superblank the text's own layout never makes: those hold only blanks, and a "[" of the
// text itself is escaped.
constexpr QByteArrayView frame_start = "[ft-text:";

QByteArray frame(quint64 number) {
    return frame_start.toByteArray() + QByteArray::number(number) + ']';
}

// Only an unescaped "[" can open a frame.
bool is_escaped_at(QByteArrayView stream, qsizetype at) {
    qsizetype backslashes = 0;
    while (at - backslashes > 0 && stream[at - backslashes - 1] == '\\') ++backslashes;
    return backslashes % 2 != 0;
}

// Where the next frame after from starts, or -1.
qsizetype next_frame(QByteArrayView stream, qsizetype from) {
    for (qsizetype at = stream.indexOf(frame_start, from); at >= 0;
         at = stream.indexOf(frame_start, at + 1)) {
        if (!is_escaped_at(stream, at)) return at;
    }
    return -1;
}

}  // namespace

QByteArray framed(quint64 number, QByteArrayView stream) {
    const QByteArray mark = frame(number);
    QByteArray result;
    result.reserve(stream.size() + 2 * mark.size());
    result += mark;
    result += stream;
    result += mark;
    return result;
}

std::optional<QByteArray> unframed(quint64 number, QByteArrayView answer) {
    const QByteArray mark = frame(number);
    if (answer.size() < 2 * mark.size() || !answer.startsWith(mark) || !answer.endsWith(mark))
        return std::nullopt;
    const QByteArrayView inside = answer.sliced(mark.size(), answer.size() - 2 * mark.size());
    if (next_frame(inside, 0) >= 0) return std::nullopt;
    return inside.toByteArray();
}

std::optional<qsizetype> answer_length(QByteArrayView stream) {
    const qsizetype opening = next_frame(stream, 0);
    const qsizetype closing = opening < 0 ? -1 : next_frame(stream, opening + 1);
    const qsizetype closing_end = closing < 0 ? -1 : stream.indexOf(']', closing);
    const qsizetype nul = stream.indexOf('\0');
    if (nul >= 0 && (closing_end < 0 || nul < closing_end)) return nul;
    if (closing_end < 0) return std::nullopt;
    return closing_end + 1;
}

}  // namespace apertium
