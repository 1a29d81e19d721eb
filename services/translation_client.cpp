// SPDX-License-Identifier: MIT
#include "translation_client.h"

#include "plain_text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QByteArray TranslationClient::translate_utf8(QByteArray text, const QString& target_language) {
    QString translation = translate(decode_utf8(std::exchange(text, {})), target_language);
    if (!translation.isValidUtf16())
        throw TranslationWithoutUtf8Form(u"The translation holds a lone surrogate."_s);
    return std::exchange(translation, {}).toUtf8();
}

QString TranslationClient::translate_by_utf8(QString text, const QString& target_language) {
    return decode_utf8(translate_utf8(std::exchange(text, QString()).toUtf8(), target_language));
}

// Looks up a target language, turning a miss into a failure the user can read, and tells whether
// text holds letters.
const Language& target_in(const LanguageTable& table, const QString& target_language) {
    const Language* target = table.find(target_language);
    if (!target) {
        throw TranslationFailure(
            u"“%1” is not a language this program knows."_s.arg(target_language));
    }
    return *target;
}
