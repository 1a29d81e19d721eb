// SPDX-License-Identifier: MIT
// Any text through Apertium's txt format and back, cut into sections, and given its line edges
// back from itself: nothing may be lost, moved or crash.
#include "apertium/sections.h"
#include "apertium/txt_format.h"
#include "plain_text.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const qsizetype target = 1 + data[0] % 64;
    const QByteArrayView bytes(data + 1, static_cast<qsizetype>(size - 1));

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
    // character.
    qsizetype begin = 0;
    while (begin < bytes.size()) {
        const qsizetype end = next_section_end(bytes, begin, target);
        check(end > begin && end <= bytes.size());
        if (text) check(decode_utf8_strictly(bytes.sliced(begin, end - begin)).has_value());
        begin = end;
    }
    return 0;
}
