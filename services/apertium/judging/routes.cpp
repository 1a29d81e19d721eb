// SPDX-License-Identifier: MIT
#include "apertium/judging/routes.h"

#include "failure.h"
#include "words.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <tuple>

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

QString joined_names(QStringList names) {
    if (names.size() <= 1) return names.join(QString());
    const QString last = names.takeLast();
    return names.join(", "_L1) + " and "_L1 + last;
}

std::optional<size_t> pair_from(std::span<const Pair> pairs, const QString& source,
                                const QString& target) {
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].source == source && pairs[i].target == target) return i;
    }
    return std::nullopt;
}

// Language families, so that a chain goes through a language close to both ends: a third
// language of the same family loses least on the way (Galician into Catalan through Spanish,
// not English). Languages not listed are a family of their own.
struct Family {
    QLatin1StringView name;
    std::initializer_list<QLatin1StringView> languages;
};
const Family families[] = {
    {"romance"_L1,
     {"spa"_L1, "cat"_L1, "por"_L1, "glg"_L1, "ita"_L1, "fra"_L1, "oci"_L1, "ron"_L1, "arg"_L1,
      "ast"_L1, "frp"_L1, "srd"_L1}},
    {"germanic"_L1,
     {"eng"_L1, "deu"_L1, "nld"_L1, "afr"_L1, "dan"_L1, "swe"_L1, "nob"_L1, "nno"_L1, "isl"_L1,
      "fao"_L1}},
    {"slavic"_L1,
     {"rus"_L1, "ukr"_L1, "bel"_L1, "pol"_L1, "ces"_L1, "slk"_L1, "hbs"_L1, "slv"_L1, "mkd"_L1,
      "bul"_L1, "szl"_L1}},
    {"celtic"_L1, {"bre"_L1, "cym"_L1, "gle"_L1}},
    {"malayic"_L1, {"zlm"_L1, "ind"_L1}},
};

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

QString family_of(const QString& apertium_code) {
    QString language = language_of(apertium_code);
    for (const Family& family : families) {
        if (std::ranges::find(family.languages, language) != family.languages.end())
            return family.name;
    }
    return language;
}

int pivot_rank(const QString& apertium_code) {
    static const QStringList preferred{u"spa"_s, u"cat"_s, u"eng"_s, u"fra"_s, u"por"_s, u"ita"_s};
    const qsizetype index = preferred.indexOf(apertium_code);  // a variant ranks after them all
    if (index >= 0) return static_cast<int>(index);
    return language_of(apertium_code) == "epo"_L1 ? 1000 : 100;
}

namespace {

// The best chain of two pairs from source into target through a third language: the third
// language of the same family as both ends first, then as either; then by pivot_rank, then by
// code. The choice depends on the languages alone, never on the order of the mode files, so a
// pair installed later changes a route only when it offers a closer third language.
std::optional<std::pair<size_t, size_t>> pairs_through_another(std::span<const Pair> pairs,
                                                               const QString& source,
                                                               const QString& target) {
    std::optional<std::pair<size_t, size_t>> best;
    const auto key = [&](const QString& pivot) {
        const int closeness = static_cast<int>(family_of(pivot) == family_of(source)) +
                              static_cast<int>(family_of(pivot) == family_of(target));
        return std::tuple(-closeness, pivot_rank(pivot), pivot);
    };
    for (size_t first = 0; first < pairs.size(); ++first) {
        if (pairs[first].source != source || pairs[first].target == target) continue;
        const auto second = pair_from(pairs, pairs[first].target, target);
        if (!second) continue;
        if (!best || key(pairs[first].target) < key(pairs[best->first].target))
            best = std::pair{first, *second};
    }
    return best;
}

}  // namespace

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

namespace {

// The languages by name, alphabetically and each once: those with a pair into the target, then
// those that reach it through another language. When they do not fit in room characters, those
// through another language are counted instead of named, and then the last of the others.
QString languages_from(QStringList direct, QStringList through, qsizetype room) {
    const auto sorted = [](QStringList& names) {
        names.sort(Qt::CaseInsensitive);
        names.removeDuplicates();
    };
    sorted(direct);
    sorted(through);
    through.removeIf([&](const QString& name) { return direct.contains(name); });
    const QString by_another = ", and through another language from "_L1;
    QString all = joined_names(direct);
    if (!through.isEmpty()) all += by_another + joined_names(through);
    if (all.size() <= room) return all;

    const QString through_counted = through.isEmpty() ? QString()
                                    : through.size() == 1
                                        ? by_another + "1 other"_L1
                                        : by_another + u"%1 others"_s.arg(through.size());
    for (qsizetype shown = direct.size(); shown > 0; --shown) {
        const qsizetype others = direct.size() - shown;
        QString listed = others == 0 ? joined_names(direct) : direct.first(shown).join(", "_L1);
        if (others == 1) listed += " and 1 other language"_L1;
        if (others > 1) listed += u" and %1 other languages"_s.arg(others);
        listed += through_counted;
        if (listed.size() <= room) return listed;
    }
    const qsizetype count = direct.size() + through.size();
    return count == 1 ? all : u"%1 languages"_s.arg(count);
}

}  // namespace

[[noreturn]] void no_route(std::span<const Pair> pairs, const QString& detected_name,
                           const QString& target_code, bool through_another,
                           const QString& service) {
    // About three lines of a message box, however many pairs are installed.
    constexpr qsizetype max_chars = 250;
    const QString target_name = display_name(target_code);
    const QString target_language = language_of(target_code);
    QStringList direct;
    QStringList through;
    for (const Pair& pair : pairs) {
        if (pair.target != target_code || language_of(pair.source) == target_language) continue;
        direct.append(display_name(language_of(pair.source)));
        if (!through_another) continue;
        for (const Pair& before : pairs) {
            if (before.target == pair.source && language_of(before.source) != target_language &&
                !pair_from(pairs, before.source, target_code)) {
                through.append(display_name(language_of(before.source)));
            }
        }
    }
    const QString what = detected_name.isEmpty() ? u"The language of the text could not be told"_s
                                                 : u"The text looks like %1"_s.arg(detected_name);
    const QString opening =
        u"%1, and %2 cannot translate it into %3. "_s.arg(what, service, target_name);
    if (direct.isEmpty()) {
        throw TranslationFailure(opening + u"It has no language pair into %1."_s.arg(target_name));
    }
    const QString offer = u"It translates into %1 only from "_s.arg(target_name);
    const qsizetype room = max_chars - opening.size() - offer.size() - 1;
    throw TranslationFailure(opening + offer + languages_from(direct, through, room) + u'.');
}

std::vector<size_t> route_from(std::span<const Pair> pairs, const QString& source,
                               const QString& target, bool through_another) {
    if (const auto direct = pair_from(pairs, source, target)) return {*direct};
    if (through_another) {
        if (const auto chain = pairs_through_another(pairs, source, target))
            return {chain->first, chain->second};
    }
    return {};
}

QString judging_sample(const QString& text) {
    // Enough words to tell a language by, and a cost that no text can stretch: a cut at a word's
    // start, or inside a word longer than the sample. Composed as Unicode composes it, so that
    // a decomposed text reads as the same text does composed.
    constexpr qsizetype sample_chars = 2000;
    return words::start_of(text, sample_chars).toString().normalized(QString::NormalizationForm_C);
}

QStringList marked_unknown_words(const QString& translation) {
    // The text's own asterisks were taken out before it was translated: each left is a mark.
    QStringList marked;
    for (const QStringView word : words::of(translation)) {
        const qsizetype at = word.data() - translation.data();
        if (at > 0 && translation[at - 1] == u'*') marked.append(word.toString());
    }
    return marked;
}

bool unknown_to_the_detector(const QString& apertium_code) {
    // Its model has none of these, and takes Esperanto for English.
    static const QStringList missed{u"arg"_s, u"ast"_s, u"bre"_s, u"epo"_s,
                                    u"frp"_s, u"oci"_s, u"srd"_s, u"szl"_s};
    return missed.contains(language_of(apertium_code));
}

QStringList neighbours_the_detector_misses(std::span<const Pair> pairs, const QString& language) {
    QStringList neighbours;
    for (const Pair& pair : pairs) {
        const QString& source = pair.source;
        if (unknown_to_the_detector(source) && !neighbours.contains(source) &&
            language_of(source) != language_of(language) &&
            family_of(source) == family_of(language))
            neighbours.append(source);
    }
    return neighbours;
}

namespace {

// Groups of languages a reader of one knows most words of the others' texts in, by what the
// analysers of Debian's pairs make of each other's catalogue text.
const std::initializer_list<QLatin1StringView> close_groups[] = {
    {"nob"_L1, "nno"_L1, "dan"_L1, "swe"_L1},
    {"glg"_L1, "por"_L1, "spa"_L1},
    {"cat"_L1, "oci"_L1, "arg"_L1},
    {"spa"_L1, "arg"_L1, "ast"_L1},
    {"zlm"_L1, "ind"_L1},
    {"hbs"_L1, "slv"_L1, "mkd"_L1, "bul"_L1},
    {"rus"_L1, "ukr"_L1, "bel"_L1},
    {"afr"_L1, "nld"_L1},
    {"ita"_L1, "srd"_L1},
    {"fra"_L1, "frp"_L1, "oci"_L1},
};

}  // namespace

bool are_close_neighbours(const QString& one, const QString& other) {
    const QString a = language_of(one);
    const QString b = language_of(other);
    if (a == b) return false;
    return std::ranges::any_of(close_groups, [&](const auto& group) {
        return std::ranges::find(group, a) != group.end() &&
               std::ranges::find(group, b) != group.end();
    });
}

QStringList close_neighbours(std::span<const Pair> pairs, const QString& language) {
    QStringList neighbours;
    for (const Pair& pair : pairs) {
        if (!neighbours.contains(pair.source) && are_close_neighbours(pair.source, language))
            neighbours.append(pair.source);
    }
    return neighbours;
}

std::vector<size_t> pairs_from(std::span<const Pair> pairs, const QString& source) {
    std::vector<size_t> from;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].source == source) from.push_back(i);
    }
    // The pairs into Apertium's broadest languages are its best kept, their analysers too.
    std::ranges::stable_sort(from, [&](size_t a, size_t b) {
        return std::tuple(pivot_rank(pairs[a].target), pairs[a].target) <
               std::tuple(pivot_rank(pairs[b].target), pairs[b].target);
    });
    return from;
}

}  // namespace apertium
