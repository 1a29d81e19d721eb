// SPDX-License-Identifier: MIT
#include "apertium/judging/language_codes.h"

#include <algorithm>
#include <span>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

// CLD2 still uses a few withdrawn ISO 639-1 codes, and calls Montenegrin "sr-me".
QString current_code(const QString& code) {
    if (code == "iw"_L1) return u"he"_s;
    if (code == "jw"_L1) return u"jv"_s;
    if (code == "in"_L1) return u"id"_s;
    if (code == "sr-me"_L1) return u"cnr"_s;
    return code;
}

// Languages whose pairs Apertium files under another language's code: the standards of
// Serbo-Croatian as its variants, and Norwegian as its more widely written standard.
struct FiledElsewhere {
    QLatin1StringView iso639_3;
    QLatin1StringView apertium;
};
constexpr FiledElsewhere filed_elsewhere[] = {
    {"hrv"_L1, "hbs_HR"_L1}, {"srp"_L1, "hbs_SR"_L1}, {"bos"_L1, "hbs_BS"_L1},
    {"cnr"_L1, "hbs"_L1},    {"nor"_L1, "nob"_L1},
};

// The row's own code, as Apertium would write it: "eng", "por_BR", "cat_valencia".
QString own_code(const Language& language) {
    return language.variant.isEmpty() ? language.iso639_3
                                      : language.iso639_3 + u'_' + language.variant;
}

// "norwegian bokmål" → "Norwegian Bokmål", "serbo-croatian" → "Serbo-Croatian",
// "catalan (valencian, unified)" → "Catalan (Valencian, Unified)".
QString title_cased(QString name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (i == 0 || u" (-"_s.contains(name[i - 1])) name[i] = name[i].toUpper();
    }
    return name;
}

// The table's row for an Apertium code: the row that is that code, or one filed under it.
const Language* row_of(const QString& apertium_code) {
    const std::span<const Language> rows = LanguageTable::standard().rows();
    auto it = std::ranges::find_if(
        rows, [&](const Language& row) { return own_code(row) == apertium_code; });
    if (it == rows.end()) {
        it = std::ranges::find_if(
            rows, [&](const Language& row) { return code_of(row) == apertium_code; });
    }
    return it == rows.end() ? nullptr : &*it;
}

}  // namespace

QString language_of(const QString& apertium_code) {
    return apertium_code.section(u'_', 0, 0);
}

QStringList detected_sources(const QString& detector_code, QString* name) {
    const Language* language = LanguageTable::standard().find(current_code(detector_code));
    if (!language) return {};
    if (name) *name = title_cased(language->name);
    // Bokmål and Nynorsk are close enough that the detector mixes them up: either may be the one.
    const QString code = language_of(code_of(*language));
    if (code == "nob"_L1) return {code, u"nno"_s};
    if (code == "nno"_L1) return {code, u"nob"_s};
    return {code};
}

QString detector_code_of(const QString& apertium_code) {
    const QString language = language_of(apertium_code);
    // The detector tells Croatian, Serbian and Bosnian apart; Apertium reads them as one, in
    // Latin script.
    if (language == "hbs"_L1) return u"hr"_s;
    const Language* row = LanguageTable::standard().find(language);
    return row ? row->code.section(u'-', 0, 0) : QString();
}

QString code_of(const Language& language) {
    if (language.variant.isEmpty()) {
        for (const FiledElsewhere& filed : filed_elsewhere) {
            if (language.iso639_3 == filed.iso639_3) return filed.apertium;
        }
    }
    return own_code(language);
}

QString display_name(const QString& apertium_code) {
    if (const Language* language = row_of(apertium_code)) return title_cased(language->name);
    // A variant the table does not know is still its language.
    const Language* language = row_of(language_of(apertium_code));
    if (!language) return apertium_code;
    return title_cased(language->name) + " ("_L1 + apertium_code.section(u'_', 1) + u')';
}

}  // namespace apertium
