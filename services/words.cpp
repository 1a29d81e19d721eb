// SPDX-License-Identifier: MIT
#include "words.h"

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace words {

namespace {

using BreakIterator = std::unique_ptr<UBreakIterator, decltype(&ubrk_close)>;

// Unicode's word boundaries over text. Opening an iterator loads its rules, so each thread keeps
// one and points it at the text in hand.
UBreakIterator* word_boundaries(QStringView text) {
    thread_local const BreakIterator iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        BreakIterator opened(ubrk_open(UBRK_WORD, "", nullptr, 0, &status), ubrk_close);
        if (U_FAILURE(status)) opened.reset();
        return opened;
    }();
    if (!iterator) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(iterator.get(), reinterpret_cast<const UChar*>(text.utf16()),
                 static_cast<int32_t>(text.size()), &status);
    return U_SUCCESS(status) ? iterator.get() : nullptr;
}

// The first letter of text whose script is taken, if any: a letter of any script, or one of a
// script of its own.
std::optional<char32_t> first_letter(QStringView text, bool of_its_own_script = false) {
    const auto* units = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U16_NEXT(units, i, length, c);
        const auto letter = static_cast<char32_t>(c);
        if (!QChar::isLetter(letter)) continue;
        const QChar::Script script = QChar::script(letter);
        if (!of_its_own_script ||
            (script != QChar::Script_Common && script != QChar::Script_Inherited))
            return letter;
    }
    return std::nullopt;
}

bool holds_a_letter(QStringView segment) {
    return first_letter(segment).has_value();
}

}  // namespace

QList<QStringView> of(QStringView text) {
    QList<QStringView> found;
    UBreakIterator* boundaries = word_boundaries(text);
    if (!boundaries) return found;
    for (int32_t start = ubrk_first(boundaries), end = ubrk_next(boundaries); end != UBRK_DONE;
         start = end, end = ubrk_next(boundaries)) {
        const QStringView segment = text.sliced(start, end - start);
        if (holds_a_letter(segment)) found.append(segment);
    }
    return found;
}

bool any_in(QStringView text) {
    // Every letter is in some segment, which it makes a word.
    return holds_a_letter(text);
}

QChar::Script script_of(QStringView word) {
    const std::optional<char32_t> letter = first_letter(word, true);
    return letter ? QChar::script(*letter) : QChar::Script_Common;
}

QStringView start_of(QStringView text, qsizetype max_chars) {
    if (text.size() <= max_chars) return text;
    // The boundaries near the cut depend on a few characters after it, never on the end of a
    // word that may run on for a megabyte.
    constexpr qsizetype context = 64;
    if (UBreakIterator* boundaries =
            word_boundaries(text.first(std::min(text.size(), max_chars + context)))) {
        const auto at = static_cast<int32_t>(max_chars);
        const int32_t boundary =
            ubrk_isBoundary(boundaries, at) ? at : ubrk_preceding(boundaries, at);
        if (boundary > 0) return text.first(boundary);
    }
    qsizetype end = max_chars;
    if (QChar::isLowSurrogate(text[end].unicode())) --end;
    return text.first(end);
}

}  // namespace words
