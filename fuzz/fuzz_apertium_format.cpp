// SPDX-License-Identifier: MIT
// Any text through Apertium's txt format and back, cut into sections, and given its line edges
// back from itself: nothing may be lost, moved or crash.
#include "apertium/format/sections.h"
#include "apertium/format/txt_format.h"
#include "plain_text.h"
#include "verbatim_spans.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const qsizetype max_bytes = 1 + data[0] % 64;
    // Languages with abbreviations of their own, and one ICU has no rules for.
    const std::array<QString, 4> languages{u"eng"_s, u"spa"_s, u"fra"_s, u"xyz"_s};
    const QString& language = languages[data[1] % languages.size()];
    const QByteArrayView bytes(data + 2, static_cast<qsizetype>(size - 2));

    // A pipeline that changes nothing gives the text back, less the NULs that end a text.
    const std::optional<QString> text = decode_utf8_strictly(bytes);
    if (text) {
        QString without_nul = *text;
        without_nul.remove(QChar(0));
        check(apertium::reformat_text(apertium::deformat_text(bytes)) == without_nul);
        check(apertium::with_line_edges_of(*text, *text) == *text);
    }
    // Any output stream, valid or not, is read without harm.
    apertium::reformat_text(bytes);

    // Sections cover the text in order, each ending past the one before, never inside a
    // character, a CR LF or a verbatim span; one is over the maximum only where nothing in it
    // could end one, or where a span fills it.
    const QList<verbatim::Span> spans = verbatim::utf8_spans_in(bytes);
    const auto in_a_span = [&](qsizetype position) {
        return std::any_of(spans.begin(), spans.end(), [&](const verbatim::Span& span) {
            return span.begin < position && position < span.end;
        });
    };
    const auto between_characters = [&](qsizetype position) {
        return (static_cast<uchar>(bytes[position]) & 0xC0) != 0x80 &&
               !(bytes[position - 1] == '\r' && bytes[position] == '\n');
    };
    const std::vector<qsizetype> ends = section_ends(bytes, language, max_bytes);
    check(ends.empty() == bytes.isEmpty());
    qsizetype begin = 0;
    for (qsizetype end : ends) {
        check(end > begin && end <= bytes.size());
        if (text && end < bytes.size()) check(between_characters(end));
        check(!in_a_span(end));
        if (text) check(decode_utf8_strictly(bytes.sliced(begin, end - begin)).has_value());
        for (qsizetype inside = begin + 1; end - begin > max_bytes && inside < end; ++inside)
            check(!between_characters(inside) || in_a_span(inside));
        begin = end;
    }
    check(begin == bytes.size());
    return 0;
}
