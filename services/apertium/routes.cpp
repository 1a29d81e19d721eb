// SPDX-License-Identifier: MIT
#include "apertium/routes.h"

#include "failure.h"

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

// "cat_valencia" → "cat": the language whatever its variant.
QString language_of(const QString& apertium_code) {
    return apertium_code.section(u'_', 0, 0);
}

// The languages, by Apertium's codes, of a text the detector says is in language. Bokmål and
// Nynorsk are close enough that it mixes them up, so either may be the one.
QStringList source_codes(const Language& language) {
    const QString code = language_of(code_of(language));
    if (code == "nob"_L1) return {code, u"nno"_s};
    if (code == "nno"_L1) return {code, u"nob"_s};
    return {code};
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

QString family_of(const QString& apertium_code) {
    QString language = language_of(apertium_code);
    for (const Family& family : families) {
        if (std::ranges::find(family.languages, language) != family.languages.end())
            return family.name;
    }
    return language;
}

// Among third languages equally close, those whose pairs are Apertium's broadest come first.
// Esperanto comes last: chains through it leave Esperanto words in.
int pivot_rank(const QString& apertium_code) {
    static const QStringList preferred{u"spa"_s, u"cat"_s, u"eng"_s, u"fra"_s, u"por"_s, u"ita"_s};
    const qsizetype index = preferred.indexOf(apertium_code);  // a variant ranks after them all
    if (index >= 0) return static_cast<int>(index);
    return language_of(apertium_code) == "epo"_L1 ? 1000 : 100;
}

// The best chain of two pairs from source into target through a third language: the third
// language of the same family as both ends first, then as either; then by pivot_rank, then by
// code. The choice depends on the languages alone, never on the order of the mode files, so a
// pair installed later changes a route only when it offers a closer third language.
std::optional<std::pair<size_t, size_t>> pairs_through_another(std::span<const Pair> pairs,
                                                               const QString& source,
                                                               const QString& target) {
    std::optional<std::pair<size_t, size_t>> best;
    const auto key = [&](const QString& pivot) {
        const int closeness =
            int(family_of(pivot) == family_of(source)) + int(family_of(pivot) == family_of(target));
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

// The failure for a text no installed pair reads: what it looks like, and what reaches the target.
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

QStringList neighbours_the_detector_misses(std::span<const Pair> pairs, const QString& language) {
    // Its model has none of these, and takes Esperanto for English.
    static const QStringList missed{u"arg"_s, u"ast"_s, u"bre"_s, u"epo"_s,
                                    u"frp"_s, u"oci"_s, u"srd"_s, u"szl"_s};
    QStringList neighbours;
    for (const Pair& pair : pairs) {
        const QString& source = pair.source;
        if (missed.contains(language_of(source)) && !neighbours.contains(source) &&
            language_of(source) != language_of(language) &&
            family_of(source) == family_of(language))
            neighbours.append(source);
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

std::vector<size_t> route(std::span<const Pair> pairs, const QString& text,
                          const DetectedLanguages& detected, const Language& target,
                          bool through_another, const QString& service,
                          const UnknownWords& unknown_words) {
    QString target_code = code_of(target);
    const QString target_language = language_of(target_code);
    if (std::none_of(pairs.begin(), pairs.end(),
                     [&](const Pair& pair) { return pair.target == target_code; })) {
        target_code = target_language;  // a region or variant no pair has: the language itself
    }
    const auto route_from = [&](const QString& source) -> std::vector<size_t> {
        if (const auto direct = pair_from(pairs, source, target_code)) return {*direct};
        if (through_another) {
            if (const auto chain = pairs_through_another(pairs, source, target_code))
                return {chain->first, chain->second};
        }
        return {};
    };

    QStringList ranked;  // the detector's languages as Apertium's codes, most likely first
    QString detected_name;
    for (const QString& code : detected.codes) {
        const Language* language = LanguageTable::standard().find(current_code(code));
        if (!language) continue;
        if (detected_name.isEmpty()) detected_name = title_cased(language->name);
        for (const QString& source : source_codes(*language)) {
            if (!ranked.contains(source)) ranked.append(source);
        }
    }
    const QString guess = ranked.isEmpty() ? QString() : ranked.front();

    // The ways the text can be read: each language a pair starts from that has a route into the
    // target, and the target's own language, whose text is written as it is (or through a pair
    // into the target's variant, Nynorsk into its e-infinitive form).
    struct Option {
        QString language;
        std::vector<size_t> steps;  // empty: written as it is
    };
    std::vector<Option> options;
    QStringList seen;
    for (const Pair& pair : pairs) {
        if (seen.contains(pair.source)) continue;
        seen.append(pair.source);
        if (language_of(pair.source) == target_language) {
            std::vector<size_t> steps;
            if (pair.source != target_code) {
                if (const auto direct = pair_from(pairs, pair.source, target_code))
                    steps = {*direct};
            }
            options.push_back({pair.source, std::move(steps)});
        } else if (std::vector<size_t> steps = route_from(pair.source); !steps.empty()) {
            options.push_back({pair.source, std::move(steps)});
        }
    }
    const auto rank = [&](const QString& language) {
        const qsizetype at = ranked.indexOf(language_of(language));
        return at < 0 ? ranked.size() : at;
    };

    const QString sample = judging_sample(text);
    const qsizetype words = std::max<qsizetype>(1, word_count(sample));
    const auto unread_neighbours = [&](const QString& language,
                                       const std::vector<const Option*>& among) {
        const QStringList neighbours = neighbours_the_detector_misses(pairs, language);
        std::vector<const Option*> found;
        for (const Option* option : among) {
            if (neighbours.contains(option->language)) found.push_back(option);
        }
        return found;
    };
    std::vector<const Option*> unread;
    unread.reserve(options.size());
    for (const Option& option : options) unread.push_back(&option);
    // One way to read it, and it is the detector's language: nothing to weigh.
    if (options.size() == 1 && rank(options.front().language) == 0) return options.front().steps;

    // Each language's own analyser tells how many of the text's words it knows: the detector
    // often names the wrong language, even when sure, on short text and on languages it does not
    // know (Breton as English). The detector's languages and the target's read first. When none
    // of those knows nearly every word of a short text, or none knows most words of a long one,
    // the other languages read it, closest to the detector's first and the target's first, until
    // one knows nearly every word. When one knows most words of a long text but not nearly all,
    // the neighbours of theirs that the detector does not know read it too (Occitan, which it
    // takes for Catalan).
    struct Reading {
        const Option* option;
        qsizetype unknown;
    };
    std::vector<Reading> readings;
    const auto read = [&](std::vector<const Option*> batch) {
        QStringList languages;
        for (const Option* option : batch) languages.append(option->language);
        const std::vector<std::optional<qsizetype>> unknown = unknown_words(languages, sample);
        for (size_t i = 0; i < batch.size() && i < unknown.size(); ++i) {
            // A language whose analyser cannot be run is left out of the judging.
            if (unknown[i]) readings.push_back({batch[i], *unknown[i]});
        }
        std::erase_if(unread, [&](const Option* option) {
            return std::ranges::find(batch, option) != batch.end();
        });
    };
    const auto best = [&]() -> const Reading* {
        const Reading* found = nullptr;
        for (const Reading& reading : readings) {
            if (!found || reading.unknown < found->unknown ||
                (reading.unknown == found->unknown &&
                 (rank(reading.option->language) < rank(found->option->language) ||
                  // Told apart by nothing, a translation is the honest choice (an untranslated
                  // copy must never pass for one), and Apertium's broadest languages the likeliest.
                  (rank(reading.option->language) == rank(found->option->language) &&
                   std::tuple(found->option->steps.empty(), pivot_rank(found->option->language)) >
                       std::tuple(reading.option->steps.empty(),
                                  pivot_rank(reading.option->language)))))) {
                found = &reading;
            }
        }
        return found;
    };
    const auto knows_most = [&](const Reading& reading) { return 2 * reading.unknown <= words; };
    const auto knows_nearly_all = [&](const Reading& reading) {
        return 10 * reading.unknown <= words;
    };

    std::vector<const Option*> first;
    for (const Option* option : unread) {
        if (rank(option->language) < ranked.size() ||
            language_of(option->language) == target_language)
            first.push_back(option);
    }
    std::ranges::stable_sort(first, {},
                             [&](const Option* option) { return rank(option->language); });
    read(first);
    constexpr qsizetype short_text_words = 50;
    if (const Reading* found = best();
        words >= short_text_words && found && knows_most(*found) && !knows_nearly_all(*found)) {
        std::vector<const Option*> neighbours = unread_neighbours(guess, unread);
        for (const Option* option : unread_neighbours(found->option->language, unread)) {
            if (std::ranges::find(neighbours, option) == neighbours.end())
                neighbours.push_back(option);
        }
        if (!neighbours.empty()) read(neighbours);
    }
    if (const Reading* found = best();
        !found || !knows_most(*found) || (words < short_text_words && !knows_nearly_all(*found))) {
        const auto closeness = [&](const Option* option) {
            const QString family = family_of(option->language);
            return std::tuple(-int(!guess.isEmpty() && family == family_of(guess)),
                              -int(family == family_of(target_language)),
                              pivot_rank(option->language), option->language);
        };
        std::ranges::sort(unread, {}, closeness);
        // A few at a time, so that reading stops once a language knows nearly every word.
        constexpr std::ptrdiff_t at_a_time = 4;
        while (!unread.empty() && !(best() && knows_nearly_all(*best()))) {
            read({unread.begin(), unread.begin() + std::min(at_a_time, std::ssize(unread))});
        }
    }

    const Reading* found = best();
    const bool guess_was_read = std::ranges::any_of(readings, [&](const Reading& reading) {
        return language_of(reading.option->language) == guess;
    });
    // A language that knows most of the words reads the text, unless the detector names a
    // language nobody here could read and this one knows only some of them: Spanish knows three
    // of the five words of "A casa é muito bonita.", which is Portuguese.
    if (found && knows_most(*found) &&
        (knows_nearly_all(*found) || guess.isEmpty() || guess_was_read ||
         guess == target_language)) {
        // Neither the detector nor analysers from different packages tell a language's variants
        // apart: text a variant reads best goes by the language's own pairs when the language's
        // own analyser reads most of it too, and they lead anywhere but to a copy (Occitan by
        // oc-ca, whichever Occitan analyser knows a few more of its words).
        const QString language = language_of(found->option->language);
        const auto plain = std::ranges::find_if(
            readings, [&](const Reading& reading) { return reading.option->language == language; });
        if (plain != readings.end() && knows_most(*plain) && !plain->option->steps.empty())
            return plain->option->steps;
        return found->option->steps;
    }
    // Nobody here reads it. Plainly a language with no route: say so. Otherwise it is names,
    // code, numbers or placeholder text, or text the detector's language itself does not know:
    // it is written as it is.
    if (!guess.isEmpty() && guess != target_language && !guess_was_read)
        no_route(pairs, detected_name, target_code, through_another, service);
    return {};
}

}  // namespace apertium
