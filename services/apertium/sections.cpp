// SPDX-License-Identifier: MIT
#include "apertium/sections.h"

#include "plain_text.h"

#include <QChar>
#include <QList>
#include <QString>
#include <algorithm>
#include <array>

namespace {

bool ends_with(QByteArrayView text, qsizetype end, QByteArrayView suffix) {
    return end >= suffix.size() && text.sliced(end - suffix.size(), suffix.size()) == suffix;
}

constexpr std::array<QByteArrayView, 4> sentence_ends{".", "!", "?", "\u2026"};
constexpr std::array<QByteArrayView, 8> closers{"\"",     "'",      ")",      "]",
                                                "\u00bb", "\u201d", "\u2019", "*"};

// Whether the text before end (a line's end) finishes a sentence: a full stop, question or
// exclamation mark, perhaps inside closing quotes or brackets, then perhaps blanks.
bool ends_sentence(QByteArrayView text, qsizetype line_start, qsizetype end) {
    while (end > line_start &&
           (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) {
        --end;
    }
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (QByteArrayView closer : closers) {
            if (end - closer.size() > line_start && ends_with(text, end, closer)) {
                end -= closer.size();
                stripped = true;
            }
        }
    }
    const auto ends_here = [&](QByteArrayView mark) { return ends_with(text, end, mark); };
    return std::any_of(sentence_ends.begin(), sentence_ends.end(), ends_here) ||
           std::any_of(full_width_sentence_ends.begin(), full_width_sentence_ends.end(), ends_here);
}

// Whether a sentence starts at position: a capital letter or a digit.
bool starts_sentence(QByteArrayView text, qsizetype position) {
    const qsizetype length = std::min<qsizetype>(4, text.size() - position);
    if (length <= 0) return false;
    const QList<uint> next = QString::fromUtf8(text.sliced(position, length)).toUcs4();
    return !next.isEmpty() && (QChar::isUpper(next.front()) || QChar::isDigit(next.front()));
}

// Where the next sentence begins when one ends inside a line at position, else -1. After a full
// stop, a capital or a digit must follow, or "e.g. this" and "3. March" would count.
qsizetype sentence_boundary_at(QByteArrayView text, qsizetype position) {
    const qsizetype next = sentence_start_after(text, position);
    const bool full_width = static_cast<uchar>(text[position]) >= 0x80;
    return next >= 0 && (full_width || starts_sentence(text, next)) ? next : -1;
}

}  // namespace

qsizetype next_section_end(QByteArrayView utf8, qsizetype start, qsizetype target_bytes) {
    const qsizetype size = utf8.size();
    target_bytes = std::max<qsizetype>(2, target_bytes);
    if (size - start <= target_bytes + target_bytes / 2) return size;
    const qsizetype ideal = start + target_bytes;
    const qsizetype from = start + target_bytes / 2;

    qsizetype line_start = from;
    while (line_start > start && utf8[line_start - 1] != '\n') --line_start;
    bool line_has_content = false;
    for (qsizetype i = line_start; i < from; ++i) {
        line_has_content |= utf8[i] != ' ' && utf8[i] != '\t' && utf8[i] != '\r';
    }

    qsizetype before_ideal = -1;
    for (qsizetype i = from; i < size; ++i) {
        qsizetype cut = -1;
        const char c = utf8[i];
        if (c == '\n') {
            if (!line_has_content || ends_sentence(utf8, line_start, i)) cut = i + 1;
            line_start = i + 1;
            line_has_content = false;
        } else {
            line_has_content |= c != ' ' && c != '\t' && c != '\r';
            // Inside a long line, a sentence boundary will do.
            if (i - line_start >= target_bytes / 2) cut = sentence_boundary_at(utf8, i);
        }
        if (cut < 0 || cut >= size) continue;
        if (cut < ideal) {
            before_ideal = cut;
            continue;
        }
        return before_ideal >= 0 && ideal - before_ideal <= cut - ideal ? before_ideal : cut;
    }
    return before_ideal >= 0 ? before_ideal : size;
}

qsizetype section_target_bytes(qsizetype text_bytes, qsizetype pipelines, qsizetype min_bytes,
                               qsizetype max_bytes) {
    pipelines = std::max<qsizetype>(1, pipelines);
    const qsizetype share = (text_bytes + pipelines - 1) / pipelines;
    return std::max(min_bytes, std::min(share, max_bytes));
}
