// SPDX-License-Identifier: MIT
#include "apertium/routes.h"

#include "failure.h"

#include <algorithm>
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
    names.removeDuplicates();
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

// The first pair from source into a language that has a pair into target, and that pair.
std::optional<std::pair<size_t, size_t>> pairs_through_another(std::span<const Pair> pairs,
                                                               const QString& source,
                                                               const QString& target) {
    for (size_t first = 0; first < pairs.size(); ++first) {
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
    const QString base = apertium_code.section(u'_', 0, 0);
    const Language* language = LanguageTable::standard().find_iso639_3(base);
    if (!language) return apertium_code;
    const QString name = capitalized(language->name);
    return base == apertium_code ? name : name + " ("_L1 + apertium_code + u')';
}

namespace {

// The failure for a text no installed pair reads: what it looks like, and what reaches the target.
[[noreturn]] void no_route(std::span<const Pair> pairs, const QString& detected_name,
                           const QString& target_code, bool through_another,
                           const QString& service) {
    const QString target_name = display_name(target_code);
    QStringList direct;
    QStringList chained;
    for (const Pair& pair : pairs) {
        if (pair.target != target_code) continue;
        direct.append(display_name(pair.source));
        if (!through_another) continue;
        for (const Pair& before : pairs) {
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

bool is_word_character(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

}  // namespace

QString judging_sample(const QString& text) {
    constexpr qsizetype sample_chars = 2000;
    if (text.size() <= sample_chars) return text;
    qsizetype end = sample_chars;
    while (end < text.size() && is_word_character(text[end])) ++end;
    return text.first(end);
}

qsizetype word_count(const QString& text) {
    qsizetype words = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLetter() && (i == 0 || !is_word_character(text[i - 1]))) ++words;
    }
    return words;
}

qsizetype marked_unknown_words(const QString& translation) {
    qsizetype marked = 0;
    for (qsizetype i = 0; i + 1 < translation.size(); ++i) {
        if (translation[i] == u'*' && translation[i + 1].isLetter() &&
            (i == 0 || !is_word_character(translation[i - 1]))) {
            ++marked;
        }
    }
    return marked;
}

std::vector<size_t> route(std::span<const Pair> pairs, const QString& text,
                          const DetectedLanguages& detected, const Language& target,
                          bool through_another, const QString& service,
                          const UnknownWords& unknown_words) {
    QString target_code = code_of(target);
    if (std::none_of(pairs.begin(), pairs.end(),
                     [&](const Pair& pair) { return pair.target == target_code; })) {
        target_code = target.iso639_3;  // a region or variant no pair has: the language itself
    }
    const auto route_from = [&](const QString& source) -> std::vector<size_t> {
        if (const auto direct = pair_from(pairs, source, target_code)) return {*direct};
        if (through_another) {
            if (const auto chain = pairs_through_another(pairs, source, target_code))
                return {chain->first, chain->second};
        }
        return {};
    };

    QStringList ranked;  // the detector's languages as ISO 639-3 codes, most likely first
    for (const QString& code : detected.codes) {
        if (const Language* language = LanguageTable::standard().find(current_code(code)))
            ranked.append(language->iso639_3);
    }
    const QString detected_name = ranked.isEmpty() ? QString() : display_name(ranked.front());
    if (detected.reliable && !ranked.isEmpty()) {
        if (ranked.front() == target.iso639_3) return {};
        std::vector<size_t> found = route_from(ranked.front());
        if (!found.empty()) return found;
        no_route(pairs, detected_name, target_code, through_another, service);
    }

    // Not sure: every language that can reach the target reads the text, and so does the
    // target's own, where a pair starts from it; the one that knows most of its words wins.
    struct Option {
        QString language;
        std::vector<size_t> steps;  // empty: the text is already in the target language
        size_t reader;              // the pair whose analyser reads the text
    };
    std::vector<Option> options;
    QStringList seen;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const QString& source = pairs[i].source;
        if (seen.contains(source)) continue;
        seen.append(source);
        if (source == target.iso639_3) {
            options.push_back({source, {}, i});
        } else if (std::vector<size_t> steps = route_from(source); !steps.empty()) {
            const size_t reader = steps.front();
            options.push_back({source, std::move(steps), reader});
        }
    }
    // One way to read it, and the detector's guess agrees: nothing to weigh.
    if (options.size() == 1 && ranked.contains(options.front().language))
        return options.front().steps;
    const QString sample = judging_sample(text);
    const qsizetype words = std::max<qsizetype>(1, word_count(sample));
    const Option* best = nullptr;
    qsizetype best_unknown = 0;
    const auto rank = [&](const Option& option) {
        const qsizetype at = ranked.indexOf(option.language);
        return at < 0 ? ranked.size() : at;
    };
    for (const Option& option : options) {
        const qsizetype unknown = unknown_words(pairs[option.reader], sample);
        const bool better =
            !best || unknown < best_unknown ||
            (unknown == best_unknown &&
             (rank(option) < rank(*best) ||
              // Told apart by nothing, a translation is the honest choice: an untranslated copy
              // must never pass for one.
              (rank(option) == rank(*best) && best->steps.empty() && !option.steps.empty())));
        if (better) {
            best = &option;
            best_unknown = unknown;
        }
    }
    // A pair that knows less than half of the words is not reading this language.
    if (!best || 2 * best_unknown > words) {
        no_route(pairs, detected_name, target_code, through_another, service);
    }
    return best->steps;
}

}  // namespace apertium
