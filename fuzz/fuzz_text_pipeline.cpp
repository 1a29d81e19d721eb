// SPDX-License-Identifier: MIT
// Any bytes through the text rules and the language detector, and any text cut into pieces and
// put back: with a service that returns each piece unchanged, the text must come back exactly.
#include "language_detector.h"
#include "target_language.h"
#include "text_file.h"
#include "web/text_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void check_layout(const QString& text, qsizetype max_piece_chars, qsizetype max_piece_bytes) {
    const TextLayout layout(text, max_piece_chars, max_piece_bytes);
    QStringList cores;
    for (qsizetype i = 0; i < layout.core_count(); ++i) cores.append(layout.core(i).toString());
    check(layout.assemble(cores) == text);
    for (const QString& piece : layout.piece_texts()) {
        check(piece.size() <= max_piece_chars);
        check(max_piece_bytes == 0 || piece.toUtf8().size() <= max_piece_bytes);
    }
}

// A text too large to take apart at once, cut into sections: whole characters, in order, each
// from min_bytes to twice that but the last.
void check_sections(QByteArrayView utf8, qsizetype min_bytes) {
    const qsizetype least = std::max<qsizetype>(4, min_bytes);
    for (qsizetype start = 0; start < utf8.size();) {
        const qsizetype end = TextLayout::section_end(utf8, start, min_bytes);
        check(end > start && end <= utf8.size());
        check(end == utf8.size() || (end - start >= least && end - start <= 2 * least));
        check(decode_utf8_strictly(utf8.sliced(start, end - start)).has_value());
        start = end;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const qsizetype max_piece_chars = 1 + data[0] % 64;
    const qsizetype max_piece_bytes = data[0] < 128 ? 0 : 4 + data[0] % 61;
    const QByteArrayView bytes(data + 1, static_cast<qsizetype>(size - 1));

    // As a file's bytes: strict decoding gives back exactly what it read, or nothing.
    if (const std::optional<QString> text = decode_utf8_strictly(bytes)) {
        check(text->toUtf8() == bytes);
        const QString read = with_lf_line_ends(*text);
        check(!read.contains(u'\r'));
        check_layout(read, max_piece_chars, max_piece_bytes);
        check_sections(bytes, max_piece_chars / 4);
    }

    // As UTF-16 of any kind, lone surrogates included.
    const QString any(reinterpret_cast<const QChar*>(bytes.data()), bytes.size() / 2);
    check_layout(any, max_piece_chars, max_piece_bytes);
    normalize_target_language(any);
    // The detector is handed only what it can take, whatever the text holds.
    const DetectedLanguages detected = detect_languages(any);
    check(!detected.reliable || !detected.codes.isEmpty());
    return 0;
}
