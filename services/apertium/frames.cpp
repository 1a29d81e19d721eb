// SPDX-License-Identifier: MIT
#include "apertium/frames.h"

namespace apertium {

namespace {

// A superblank the text's own layout never makes: those hold only blanks, and a "[" of the
// text itself is escaped.
constexpr QByteArrayView frame_start = "[ft-text:";

QByteArray frame(quint64 number) {
    return frame_start.toByteArray() + QByteArray::number(number) + ']';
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
    // Only an unescaped "[" can open a frame.
    for (qsizetype at = inside.indexOf(frame_start); at >= 0;
         at = inside.indexOf(frame_start, at + 1)) {
        qsizetype backslashes = 0;
        while (at - backslashes > 0 && inside[at - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return std::nullopt;
    }
    return inside.toByteArray();
}

}  // namespace apertium
