// SPDX-License-Identifier: MIT
#include "language_detector.h"

#include <cld2/public/compact_lang_det.h>

QStringList detect_languages(const QString& text) {
    // The start of a text tells its language as well as the whole does, at a fraction of the cost.
    constexpr qsizetype sample_chars = 256 * 1024;
    QStringView sample = QStringView(text).first(std::min(text.size(), sample_chars));
    if (!sample.isEmpty() && sample.back().isHighSurrogate()) sample.chop(1);
    const QByteArray utf8 = sample.toUtf8();

    CLD2::Language top[3];
    int percent[3];
    int text_bytes = 0;
    bool reliable = false;
    const CLD2::Language best =
        CLD2::DetectLanguageSummary(utf8.constData(), static_cast<int>(utf8.size()), true, top,
                                    percent, &text_bytes, &reliable);
    QStringList codes;
    for (int i = 0; i < 3; ++i) {
        if (top[i] == CLD2::UNKNOWN_LANGUAGE || (i > 0 && percent[i] == 0)) continue;
        const QString code = QString::fromLatin1(CLD2::LanguageCode(top[i])).toLower();
        if (!codes.contains(code)) codes.append(code);
    }
    // Too short or too repetitive to tell: the detector's own fallback (English) is the best guess.
    if (codes.isEmpty() && best != CLD2::UNKNOWN_LANGUAGE) {
        codes.append(QString::fromLatin1(CLD2::LanguageCode(best)).toLower());
    }
    return codes;
}
