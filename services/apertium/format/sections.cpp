// SPDX-License-Identifier: MIT
#include "apertium/format/sections.h"

#include "apertium/format/txt_format.h"
#include "verbatim_spans.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>
#include <QByteArray>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

// How far past a section's last allowed end ICU reads: its rules look at what follows a full
// stop (a lower-case word after it means no sentence ends there).
constexpr qsizetype icu_lookahead = 1024;

bool is_continuation_byte(char c) {
    return (static_cast<uchar>(c) & 0xC0) == 0x80;
}

// Whether an empty line ends right before position. Apertium's txt format ends a sentence there
// (a line of blanks is only a blank to it), so a cut there changes none of its words.
bool after_paragraph_break(QByteArrayView text, qsizetype position) {
    const QByteArrayView before = text.first(position);
    return before.endsWith("\n\n") || before.endsWith("\r\n\r\n");
}

qsizetype last_paragraph_break(QByteArrayView text, qsizetype start, qsizetype limit) {
    for (qsizetype position = limit; position > start; --position) {
        if (text[position - 1] == '\n' && after_paragraph_break(text, position)) return position;
    }
    return -1;
}

// Whether the text before end finishes a sentence: a sentence terminator, then perhaps closing
// quotes or brackets, then perhaps blanks. ICU also breaks after any paragraph separator, which
// ends no sentence.
bool ends_with_terminator(QByteArrayView text, qsizetype end) {
    // Sections are far shorter than 2 GiB, ICU's limit.
    const auto kind_before = [&](qsizetype& position) {
        auto index = static_cast<int32_t>(position);
        UChar32 c = 0;
        U8_PREV(text.data(), 0, index, c);
        position = index;
        return u_getIntPropertyValue(c, UCHAR_SENTENCE_BREAK);
    };
    const auto skip = [&](auto... kinds) {
        while (end > 0) {
            qsizetype before = end;
            const int kind = kind_before(before);
            if (((kind != kinds) && ...) && kind != U_SB_EXTEND && kind != U_SB_FORMAT) return;
            end = before;
        }
    };
    skip(U_SB_SP, U_SB_SEP, U_SB_CR, U_SB_LF);
    skip(U_SB_CLOSE);
    if (end == 0) return false;
    const int kind = kind_before(end);
    return kind == U_SB_STERM || kind == U_SB_ATERM;
}

class SentenceEnds {
public:
    explicit SentenceEnds(const QString& language) {
        // Apertium's codes carry variants ("cat_valencia"); ICU maps three-letter codes to its own.
        const QByteArray code = language.section(u'_', 0, 0).section(u'-', 0, 0).toLatin1();
        icu::Locale locale = icu::Locale::createCanonical(code.isEmpty() ? "en" : code.constData());
        UErrorCode status = U_ZERO_ERROR;
        // "ss=standard" adds ICU's abbreviations, after which no sentence ends ("Mr. Smith").
        locale.setKeywordValue("ss", "standard", status);
        m_iterator.reset(icu::BreakIterator::createSentenceInstance(locale, status));
        if (U_FAILURE(status)) m_iterator.reset();
    }

    // The last sentence end in (start, limit] of text, else -1.
    qsizetype last(QByteArrayView text, qsizetype start, qsizetype limit) {
        if (!m_iterator) return -1;
        // ICU sees a paragraph only, and that paragraph's single line ends as blanks: it takes
        // every line end for a paragraph's, which would end sentences at hard-wrapped lines.
        qsizetype window_end = std::min(text.size(), limit + icu_lookahead);
        for (qsizetype i = std::max(start, limit - 3); i + 1 < window_end; ++i) {
            const QByteArrayView rest = text.sliced(i, window_end - i);
            if (rest.startsWith("\n\n") || rest.startsWith("\r\n\r\n")) {
                window_end = i > start && text[i - 1] == '\r' ? i - 1 : i;  // CR LF together
                break;
            }
        }
        m_window = text.sliced(start, window_end - start).toByteArray();
        std::replace_if(
            m_window.begin(), m_window.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');

        UErrorCode status = U_ZERO_ERROR;
        UText* utext = utext_openUTF8(nullptr, m_window.constData(), m_window.size(), &status);
        const std::unique_ptr<UText, decltype(&utext_close)> owned(utext, &utext_close);
        m_iterator->setText(utext, status);
        if (U_FAILURE(status)) return -1;
        const qsizetype last_allowed = std::min(limit, window_end) - start;
        auto end = static_cast<qsizetype>(
            last_allowed == m_window.size()
                ? m_iterator->last()
                : m_iterator->preceding(static_cast<int32_t>(last_allowed + 1)));
        for (; end > 0; end = m_iterator->preceding(static_cast<int32_t>(end))) {
            if (ends_with_terminator(m_window, end)) return start + end;
        }
        return -1;
    }

private:
    std::unique_ptr<icu::BreakIterator> m_iterator;
    QByteArray m_window;
};

qsizetype last_line_end(QByteArrayView text, qsizetype start, qsizetype limit) {
    for (qsizetype position = limit; position > start; --position) {
        if (text[position - 1] == '\n') return position;
    }
    return -1;
}

qsizetype last_blank(QByteArrayView text, qsizetype start, qsizetype limit) {
    for (qsizetype position = limit; position > start; --position) {
        if (text[position - 1] == ' ' || text[position - 1] == '\t') return position;
    }
    return -1;
}

bool between_characters(QByteArrayView text, qsizetype position) {
    return position == text.size() || (!is_continuation_byte(text[position]) &&
                                       (text[position - 1] != '\r' || text[position] != '\n'));
}

// The last place in (start, limit] between two characters; past limit only when there is none.
qsizetype last_character_boundary(QByteArrayView text, qsizetype start, qsizetype limit) {
    for (qsizetype position = limit; position > start; --position) {
        if (between_characters(text, position)) return position;
    }
    qsizetype position = limit + 1;
    while (!between_characters(text, position)) ++position;
    return position;
}

}  // namespace

std::vector<qsizetype> section_ends(QByteArrayView utf8, const QString& source_language,
                                    qsizetype max_bytes) {
    max_bytes = std::max<qsizetype>(1, max_bytes);
    const qsizetype size = utf8.size();
    std::vector<qsizetype> ends;
    std::optional<SentenceEnds> sentence_ends;  // only for texts that need it
    std::optional<QList<verbatim::Span>> spans;
    for (qsizetype start = 0; start < size; start = ends.back()) {
        const qsizetype limit = start + max_bytes;
        if (limit >= size) {
            ends.push_back(size);
            break;
        }
        qsizetype end = last_paragraph_break(utf8, start, limit);
        if (end < 0) {
            if (!sentence_ends) sentence_ends.emplace(source_language);
            end = sentence_ends->last(utf8, start, limit);
        }
        if (end < 0) end = last_line_end(utf8, start, limit);
        if (end < 0) end = last_blank(utf8, start, limit);
        if (end < 0) end = last_character_boundary(utf8, start, limit);
        // A run of blanks goes whole into the section after it: the sections go through Apertium
        // as one stream, and a run cut in two would be two runs there, and a paragraph break
        // maybe none.
        qsizetype run_start = end;
        while (run_start > start && end < size && apertium::is_stream_blank(utf8[end]) &&
               apertium::is_stream_blank(utf8[run_start - 1]))
            --run_start;
        if (run_start > start) end = run_start;
        // Never inside what is no language, which passes as one blank: before it, or after it
        // when it fills the section. Either place ends a run of blanks in the stream too.
        if (!spans) spans = verbatim::utf8_spans_in(utf8);
        const auto after = std::upper_bound(
            spans->cbegin(), spans->cend(), end,
            [](qsizetype position, const verbatim::Span& span) { return position < span.begin; });
        if (after != spans->cbegin() && std::prev(after)->end > end)
            end = std::prev(after)->begin > start ? std::prev(after)->begin : std::prev(after)->end;
        ends.push_back(end);
    }
    return ends;
}
