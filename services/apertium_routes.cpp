// SPDX-License-Identifier: MIT
#include "apertium_routes.h"

#include "failure.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

// CLD2 still uses a few withdrawn ISO 639-1 codes.
QString current_code(const QString& code) {
    if (code == "iw"_L1) return u"he"_s;
    if (code == "jw"_L1) return u"jv"_s;
    if (code == "in"_L1) return u"id"_s;
    return code;
}

QString joined_names(QStringList names) {
    names.sort(Qt::CaseInsensitive);
    // A pair listed twice would otherwise put its language into the sentence twice.
    names.removeDuplicates();
    if (names.size() <= 1) return names.join(QString());
    const QString last = names.takeLast();
    return names.join(", "_L1) + " and "_L1 + last;
}

std::optional<size_t> pair_from(std::span<const Pair> pairs, const QString& source,
                                const QString& target) {
    // Codes must match exactly, so "por" does not find a pair for "por_BR". Of equal pairs the
    // first is taken.
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].source == source && pairs[i].target == target) return i;
    }
    return std::nullopt;
}

// The first pair from source into a language that has a pair into target, and that pair.
std::optional<std::pair<size_t, size_t>> pairs_through_another(std::span<const Pair> pairs,
                                                               const QString& source,
                                                               const QString& target) {
    for (size_t first = 0; first < pairs.size(); ++first) {
        // A direct pair is passed over, as it needs no second step. With eng to spa at index 0 and
        // spa to cat at 1, going from eng to cat gives 0 and 1. Between several middle languages,
        // the order of pairs alone decides.
        if (pairs[first].source != source || pairs[first].target == target) continue;
        if (const auto second = pair_from(pairs, pairs[first].target, target))
            return std::pair{first, *second};
    }
    return std::nullopt;
}

}  // namespace

QString code_of(const Language& language) {
    if (language.variant.isEmpty()) return language.iso639_3;
    // Regions are written in capitals ("por_BR"), named variants as they are ("cat_valencia").
    const QString variant =
        language.variant.size() == 2 ? language.variant.toUpper() : language.variant;
    return language.iso639_3 + u'_' + variant;
}

QString display_name(const QString& apertium_code) {
    // "por_BR" is looked up as "por"; a code the table lacks is returned unchanged.
    const QString base = apertium_code.section(u'_', 0, 0);
    const Language* language = LanguageTable::standard().find_iso639_3(base);
    if (!language) return apertium_code;
    const QString name = capitalized(language->name);
    return base == apertium_code ? name : name + " ("_L1 + apertium_code + u')';
}

std::vector<size_t> route(std::span<const Pair> pairs, const QStringList& detected,
                          const Language& target, bool through_another, const QString& service) {
    const QString target_code = code_of(target);
    QString detected_name;
    // For each language a direct pair is tried before a chain, but a chain from an earlier
    // language wins over a direct pair from a later one.
    for (const QString& code : detected) {
        const Language* language = LanguageTable::standard().find(current_code(code));
        if (!language) continue;
        // Only the base codes are compared, so Portuguese text counts as done for por_BR too.
        if (language->iso639_3 == target.iso639_3) return {};  // already translated
        // The braces make a vector holding this one index, not a vector of that length.
        if (const auto direct = pair_from(pairs, language->iso639_3, target_code)) return {*direct};
        if (through_another) {
            if (const auto chain = pairs_through_another(pairs, language->iso639_3, target_code))
                return {chain->first, chain->second};
        }
        if (detected_name.isEmpty()) detected_name = display_name(language->iso639_3);
    }

    // No route was found, so everything from here on only gathers names for the exception.
    const QString target_name = display_name(target_code);
    QStringList direct;
    QStringList chained;
    for (const Pair& pair : pairs) {
        if (pair.target != target_code) continue;
        direct.append(display_name(pair.source));
        if (!through_another) continue;
        for (const Pair& before : pairs) {
            // Left out are the target itself, which would only lead back to where it began, and
            // sources with a direct pair, which direct already names. For the target cat, the
            // pairs eng to spa and spa to cat add "English through Spanish".
            if (before.target == pair.source && before.source != target_code &&
                !pair_from(pairs, before.source, target_code)) {
                chained.append(
                    u"%1 through %2"_s.arg(display_name(before.source), display_name(pair.source)));
            }
        }
    }
    const QString what = detected_name.isEmpty() ? u"The language of the text could not be told"_s
                                                 : u"The text looks like %1"_s.arg(detected_name);
    QString offer;
    // chained gains entries only beside one in direct, so an empty direct means that no language
    // reaches the target, even by a chain.
    if (direct.isEmpty()) {
        offer = u"It has no language pair into %1."_s.arg(target_name);
    } else if (chained.isEmpty()) {
        offer = u"It translates into %1 only from %2."_s.arg(target_name, joined_names(direct));
    } else {
        offer = u"It translates into %1 only from %2, and from %3."_s.arg(
            target_name, joined_names(direct), joined_names(chained));
    }
    throw TranslationFailure(
        u"%1, and %2 cannot translate it into %3. %4"_s.arg(what, service, target_name, offer));
}

}  // namespace apertium
