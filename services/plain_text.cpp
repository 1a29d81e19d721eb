// SPDX-License-Identifier: MIT
#include "plain_text.h"

#include <unicode/uchar.h>
#include <QStringDecoder>

// Decodes UTF-8 without repairing it, finds where a sentence can end in raw UTF-8, and tells
// layout from content; the functions share no state and can be called in any order.
std::optional<QString> decode_utf8_strictly(QByteArrayView bytes) {
    // Stateless: a sequence cut off at the end is an error, not a state kept for more bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QStringDecoder utf8_decoder() {
    return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
}

QString decode_utf8(QByteArrayView bytes) {
    return utf8_decoder().decode(bytes);
}

// index must lie inside utf8, since the byte there is read unconditionally. In "Hi.  Yo" index 2
// gives 5; in "3.5" index 1 gives -1, as does a full stop that is the last byte.
qsizetype sentence_start_after(QByteArrayView utf8, qsizetype index) {
    for (const QByteArrayView wide : full_width_sentence_ends) {
        if (utf8.sliced(index).startsWith(wide)) return index + wide.size();
    }
    const auto is_blank = [&](qsizetype i) { return utf8[i] == ' ' || utf8[i] == '\t'; };
    const char c = utf8[index];
    if ((c != '.' && c != '!' && c != '?') || index + 1 == utf8.size() || !is_blank(index + 1))
        return -1;
    qsizetype next = index + 1;
    while (next < utf8.size() && is_blank(next)) ++next;
    return next;
}

bool is_layout(char16_t c) {
    // Controls such as NUL are not white space to ICU, hence the separate range tests.
    return u_isUWhiteSpace(c) || c < 0x20 || c == 0x7F || c == 0xFEFF;
}

QStringView without_layout(QStringView text) {
    while (!text.isEmpty() && is_layout(text.front().unicode())) text = text.sliced(1);
    while (!text.isEmpty() && is_layout(text.back().unicode())) text.chop(1);
    return text;
}
