// SPDX-License-Identifier: MIT
#pragma once

#include "failure.h"
#include "language_table.h"

#include <QString>

// Translates whole texts into a target language through some machine-translation service.
class TranslationClient {
public:
    virtual ~TranslationClient() = default;

    // Translates text into target_language, a code or a name of languages(). The source
    // language is found by the client. Throws TranslationFailure with a description the user
    // can act on. The text is taken by value: a caller that moves it in lets the client free
    // it as soon as it can, which matters for large files.
    virtual QString translate(QString text, const QString& target_language) = 0;

    // The languages a target may be given in, by lower-case code or name.
    virtual const LanguageTable& languages() const = 0;
};

// The row of table whose code or name target_language is; throws TranslationFailure when none is.
const Language& target_in(const LanguageTable& table, const QString& target_language);

// Whether a text has anything to translate: blank text and text without a single letter read the
// same in every language.
bool has_words(QStringView text);
