// SPDX-License-Identifier: MIT
#include "apertium/format/translation_assembly.h"

#include "apertium/format/txt_format.h"
#include "plain_text.h"
#include "translation_client.h"
#include "words.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

// Where the last superblank of stream starts: a frame or a cut mark, at the end of a piece.
qsizetype last_blank_start(QByteArrayView stream) {
    for (qsizetype at = stream.lastIndexOf('['); at >= 0; at = stream.lastIndexOf('[', at - 1)) {
        qsizetype backslashes = 0;
        while (at - backslashes > 0 && stream[at - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return at;
        if (at == 0) break;
    }
    return -1;
}

// Counted as a person would: a last line with no line end still counts.
qsizetype lines(qsizetype line_ends, bool ends_open) {
    return line_ends + static_cast<qsizetype>(ends_open);
}

}  // namespace

QString TranslationAssembly::original_text(qsizetype begin, qsizetype end) const {
    // A byte-order mark stays: it is layout, which the line keeps.
    return decode_utf8_strictly(QByteArrayView(m_original).sliced(begin, end - begin))
        .value_or(QString());
}

TranslationAssembly::TranslationAssembly(QByteArray original, QString pair)
    : m_original(std::move(original)), m_pair(std::move(pair)) {
    m_translation.reserve(m_original.size() + m_original.size() / 4);  // most pairs' growth
}

void TranslationAssembly::take(QByteArrayView piece, const std::vector<qsizetype>& cuts_at) {
    qsizetype from = 0;
    for (const qsizetype cut : cuts_at) {
        m_stream += piece.sliced(from, cut - from);
        // The mark itself is the program's, not the text's.
        const qsizetype mark = last_blank_start(m_stream);
        take_stream(QByteArrayView(m_stream).first(std::max<qsizetype>(0, mark)));
        m_stream.clear();
        from = cut;
    }
    m_stream += piece.sliced(from);
}

void TranslationAssembly::take_stream(QByteArrayView stream) {
    if (m_failure) return;
    if (!m_opening_frame_gone) {
        // Checked already to be the text's own frame.
        stream = stream.sliced(std::min(stream.size(), stream.indexOf(']') + 1));
        m_opening_frame_gone = true;
    }
    const std::optional<QString> text = reformat_text(stream);
    if (!text) {
        m_failure = u"The %1 pair gave a translation that is not UTF-8 text."_s.arg(m_pair);
        return;
    }
    take_text(*text);
}

void TranslationAssembly::take_text(QStringView text) {
    m_has_content = m_has_content || !without_layout(text).isEmpty();
    for (qsizetype end = text.indexOf(u'\n'); end >= 0; end = text.indexOf(u'\n')) {
        m_line += text.first(end);
        end_line();
        text = text.sliced(end + 1);
    }
    m_line += text;
}

void TranslationAssembly::end_line() {
    ++m_lines_ended;
    const qsizetype end = m_original.indexOf('\n', m_original_at);
    if (end < 0) {
        m_too_many_lines = true;
        m_line.clear();
        return;
    }
    const QString original_line = original_text(m_original_at, end);
    m_translation += with_line_edges(original_line, m_line).toUtf8();
    m_translation += '\n';
    m_original_at = end + 1;
    m_line.clear();
}

TranslationAssembly::Outcome TranslationAssembly::finish() {
    // What is left ends with the text's closing frame.
    take_stream(QByteArrayView(m_stream).first(std::max<qsizetype>(0, last_blank_start(m_stream))));
    m_stream.clear();
    if (m_failure) return {std::nullopt, *m_failure};
    // Counted on the bytes as they are: m_original is shared with the text, never to be copied.
    const qsizetype original_ends = m_original.count('\n');
    if (m_too_many_lines || m_lines_ended != original_ends) {
        const bool original_open = !m_original.isEmpty() && !m_original.endsWith('\n');
        return {std::nullopt,
                u"The %1 pair gave a translation of %2 lines for a text of %3, so one of its "
                "programs went wrong."_s.arg(m_pair)
                    .arg(lines(m_lines_ended, !m_line.isEmpty()))
                    .arg(lines(original_ends, original_open))};
    }
    // A program that gives up can still pass its silence on as if it were the answer.
    if (!m_has_content && words::any_in(original_text(0, m_original.size())))
        return {std::nullopt,
                u"The %1 pair gave no translation for a text with words."_s.arg(m_pair)};
    m_translation +=
        with_line_edges(original_text(m_original_at, m_original.size()), m_line).toUtf8();
    m_line.clear();
    return {std::move(m_translation), {}};
}

}  // namespace apertium
