// SPDX-License-Identifier: MIT
#include "language_detector.h"

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>
#include <cstdio>  // the detector's header uses FILE without including it

namespace {

// The detector expects interchange-valid UTF-8: no controls, no NUL, no lone surrogates.
QString interchange_valid(QStringView text) {
    QString valid;
    valid.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code_point = QChar::surrogateToUcs4(c, text[i + 1]);
            if (QChar::isNonCharacter(code_point)) {
                valid += u' ';
            } else {
                valid += c;
                valid += text[i + 1];
            }
            ++i;
        } else if (c.isSurrogate() || c.isNonCharacter() ||
                   (c.category() == QChar::Other_Control && c != u'\n' && c != u'\t')) {
            valid += u' ';
        } else {
            valid += c;
        }
    }
    return valid;
}

}  // namespace

DetectedLanguages detect_languages(const QString& text, const QString& hint) {
    // The start of a text tells its language as well as the whole does, at a fraction of the cost.
    const QByteArray utf8 =
        interchange_valid(QStringView(text).first(std::min(text.size(), detected_chars))).toUtf8();

    CLD2::Language top[3];
    int percent[3];
    double normalized_score[3];
    int text_bytes = 0;
    bool reliable = false;
    // Best effort: a short text still gets the detector's guess rather than "unknown", for the
    // languages' own readers to confirm or overrule.
    const CLD2::CLDHints hints{nullptr, nullptr, CLD2::UNKNOWN_ENCODING,
                               hint.isEmpty()
                                   ? CLD2::UNKNOWN_LANGUAGE
                                   : CLD2::GetLanguageFromName(hint.toLatin1().constData())};
    const CLD2::Language best = CLD2::ExtDetectLanguageSummary(
        utf8.constData(), static_cast<int>(utf8.size()), true, &hints, CLD2::kCLDFlagBestEffort,
        top, percent, normalized_score, nullptr, &text_bytes, &reliable);
    DetectedLanguages detected;
    for (int i = 0; i < 3; ++i) {
        if (top[i] == CLD2::UNKNOWN_LANGUAGE || (i > 0 && percent[i] == 0)) continue;
        const QString code = QString::fromLatin1(CLD2::LanguageCode(top[i])).toLower();
        if (!detected.codes.contains(code)) {
            detected.codes.append(code);
            detected.percents.append(percent[i]);
        }
    }
    if (detected.codes.isEmpty() && best != CLD2::UNKNOWN_LANGUAGE) {
        detected.codes.append(QString::fromLatin1(CLD2::LanguageCode(best)).toLower());
        detected.percents.append(0);
    }
    detected.reliable = reliable && !detected.codes.isEmpty();
    detected.text_bytes = text_bytes;
    detected.score = normalized_score[0];
    return detected;
}
