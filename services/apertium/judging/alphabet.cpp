// SPDX-License-Identifier: MIT
#include "apertium/judging/alphabet.h"

#include "apertium/judging/language_codes.h"

#include <unicode/uchar.h>
#include <unicode/ulocdata.h>
#include <unicode/uset.h>

#include <QHash>
#include <QMutex>
#include <memory>

namespace apertium {

namespace {

using LetterSet = std::unique_ptr<USet, decltype(&uset_close)>;

// The letters the locale data lists for language, closed over case; null when it lists none of
// the language's own: a language it falls back to the root's A-Z for would seem to write no
// accented letter.
LetterSet letters_of(const QString& language) {
    LetterSet none(nullptr, uset_close);
    const QString locale = detector_code_of(language);
    if (locale.isEmpty()) return none;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<ULocaleData, decltype(&ulocdata_close)> data(
        ulocdata_open(locale.toLatin1().constData(), &status), ulocdata_close);
    if (status != U_ZERO_ERROR) return none;
    LetterSet letters(uset_openEmpty(), uset_close);
    ulocdata_getExemplarSet(data.get(), letters.get(), USET_CASE_INSENSITIVE, ULOCDATA_ES_STANDARD,
                            &status);
    if (status != U_ZERO_ERROR) return none;
    uset_freeze(letters.get());
    return letters;
}

// Each language's letters, looked up once: judging asks for them at every file.
const USet* letters_once(const QString& language) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<USet>> known;
    const QMutexLocker lock(&mutex);
    auto found = known.find(language);
    if (found == known.end()) {
        LetterSet letters = letters_of(language);
        found = known.insert(language, std::shared_ptr<USet>(letters.release(), uset_close));
    }
    return found->get();
}

}  // namespace

bool writes_every_letter(const QString& apertium_code, const QStringList& words) {
    const USet* letters = letters_once(language_of(apertium_code));
    if (!letters) return true;
    for (const QString& word : words) {
        for (const char32_t c : word.toUcs4()) {
            if (u_isalpha(static_cast<UChar32>(c)) &&
                !uset_contains(letters, static_cast<UChar32>(c)))
                return false;
        }
    }
    return true;
}

}  // namespace apertium
