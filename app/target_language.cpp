// SPDX-License-Identifier: MIT
#include "target_language.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

bool is_space_or_separator(UChar32 c) {
    return u_isUWhiteSpace(c) || (c >= 0x1C && c <= 0x1F);
}

}  // namespace

QString normalize_target_language(const QString& typed) {
    const icu::UnicodeString text(reinterpret_cast<const char16_t*>(typed.utf16()),
                                  static_cast<int32_t>(typed.size()));
    int32_t begin = 0;
    while (begin < text.length() && is_space_or_separator(text.char32At(begin)))
        begin = text.moveIndex32(begin, 1);
    int32_t end = text.length();
    while (end > begin && is_space_or_separator(text.char32At(end - 1)))
        end = text.moveIndex32(end, -1);
    icu::UnicodeString trimmed(text, begin, end - begin);
    // The root locale: Turkish or Lithuanian rules must not depend on where the program runs.
    trimmed.toLower(icu::Locale::getRoot());
    return QString(reinterpret_cast<const QChar*>(trimmed.getBuffer()), trimmed.length());
}
