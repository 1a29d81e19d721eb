// SPDX-License-Identifier: MIT
#include "translation_client.h"

#include <algorithm>

using namespace Qt::StringLiterals;

const Language& target_in(const LanguageTable& table, const QString& target_language) {
    const Language* target = table.find(target_language);
    if (!target) {
        throw TranslationFailure(
            u"“%1” is not a language this program knows."_s.arg(target_language));
    }
    return *target;
}
