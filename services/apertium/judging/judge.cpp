// SPDX-License-Identifier: MIT
#include "apertium/judging/judge.h"

#include "apertium/judging/alphabet.h"
#include "apertium/judging/close_neighbours.h"
#include "apertium/judging/detector_blind_spots.h"
#include "apertium/judging/judging_sample.h"
#include "apertium/judging/language_codes.h"
#include "apertium/judging/language_families.h"
#include "apertium/judging/no_route.h"
#include "apertium/judging/routes.h"
#include "words.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <map>
#include <tuple>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

// Knowing this share of the words is knowing most of them, and this one nearly all.
constexpr double most = 0.5;
constexpr double nearly_all = 0.9;
// A reader this much short of the best still reads the text about as well: the detector's
// order decides between them.
constexpr double close_margin = 0.05;
// The detector's confident language is taken unless another reader knows this much more.
constexpr double detector_margin = 0.15;
// The detector is confident of a language when it is sure, finds most of the text in it, and
// weighed this many bytes of letters: on a line or two it is often sure and wrong.
constexpr int confident_bytes = 100;
constexpr int confident_percent = 60;

// Part of an address, a path or a file name ("http://gnome.org", "/usr/share", "me@host",
// "Locations.xml"): the run of text between spaces that holds the word has "://" or an at sign,
// starts a path, or has a dot between a letter and a small letter. A slash alone ("and/or",
// "km/h") is text, and so are sentences run together ("Fin.Sigue").
bool in_an_address(QStringView text, QStringView word) {
    const qsizetype at = word.data() - text.data();
    qsizetype start = at;
    while (start > 0 && !text[start - 1].isSpace()) --start;
    qsizetype end = at + word.size();
    while (end < text.size() && !text[end].isSpace()) ++end;
    QStringView run = text.sliced(start, end - start);
    if (run.contains(u"://") || run.contains(u'@')) return true;
    while (!run.isEmpty() && (run.front().isPunct() || run.front().isSymbol()) &&
           run.front() != u'/' && run.front() != u'~')
        run = run.sliced(1);
    if (run.startsWith(u'/') || run.startsWith(u"~/")) return true;
    for (qsizetype i = 0; i < run.size(); ++i) {
        if (run[i] == u'.' && i > 0 && i + 1 < run.size() && run[i - 1].isLetter() &&
            run[i + 1].isLower())
            return true;
    }
    return false;
}

// A word that tells no language: one with a digit, an acronym ("GTK") among words in small
// letters, a name in camel case ("GtkWindow"), a printf conversion's letters ("%s", "%'d",
// "%2$s"), part of an address. In a text written all in capitals, longer words in capitals are
// words.
bool tells_no_language(QStringView text, QStringView word, bool capitals_are_acronyms) {
    if (std::ranges::any_of(word, [](QChar c) { return c.isDigit(); })) return true;
    if (in_an_address(text, word)) return true;
    // Between the % and its letters: flags, a width, a precision, an argument's position.
    constexpr QStringView inside_a_conversion = u"'#+-.*$0123456789";
    qsizetype at = word.data() - text.data();
    while (at > 0 && inside_a_conversion.contains(text[at - 1])) --at;
    if (at > 0 && text[at - 1] == u'%') return true;
    qsizetype upper = 0;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (!word[i].isUpper()) continue;
        ++upper;
        if (i > 0 && word[i - 1].isLower()) return true;  // camel case
    }
    const auto letters = std::ranges::count_if(word, [](QChar c) { return c.isLetter(); });
    // Two capitals are a code (a state's, a country's: "SA", "LP") even in a text in capitals.
    return upper >= 2 && upper == letters && (capitals_are_acronyms || letters == 2);
}

// The parts an analyser may take a word for, where the word holds punctuation that Unicode keeps
// inside a word and an analyser may not ("d'a", "l'home", "Fin.Sigue"): its runs of letters,
// marks and digits.
QList<QStringView> parts_of(QStringView word) {
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= word.size(); ++i) {
        const bool inside = i < word.size() && (word[i].isLetterOrNumber() || word[i].isMark() ||
                                                word[i].isSurrogate());
        if (inside) continue;
        if (i > start) parts.append(word.sliced(start, i - start));
        start = i + 1;
    }
    return parts;
}

}  // namespace

QChar::Script script_of(const QString& apertium_code) {
    const QLocale::Language language =
        QLocale::codeToLanguage(language_of(apertium_code), QLocale::ISO639Part3);
    if (language == QLocale::AnyLanguage) return QChar::Script_Latin;
    switch (QLocale(language).script()) {
        case QLocale::DevanagariScript:
            return QChar::Script_Devanagari;
        case QLocale::ArabicScript:
            return QChar::Script_Arabic;
        case QLocale::CyrillicScript:
            return QChar::Script_Cyrillic;
        default:
            return QChar::Script_Latin;
    }
}

LanguageJudge::LanguageJudge(std::span<const Pair> pairs, const Language& target,
                             bool through_another, QString service, UnknownWords unknown_words,
                             AskDetector ask_detector)
    : m_pairs(pairs),
      m_target_code(code_of(target)),
      m_target_language(language_of(m_target_code)),
      m_through_another(through_another),
      m_service(std::move(service)),
      m_unknown_words(std::move(unknown_words)),
      m_ask_detector(std::move(ask_detector)) {
    // A region or variant no pair has: the language itself.
    if (std::ranges::none_of(pairs, [&](const Pair& pair) { return pair.target == m_target_code; }))
        m_target_code = m_target_language;
    find_options();
}

// Each language a pair starts from that has a route into the target, and the target's own
// language, whose text is written as it is (or goes through a pair into the target's variant,
// Nynorsk into its e-infinitive form).
void LanguageJudge::find_options() {
    QStringList seen;
    for (const Pair& pair : m_pairs) {
        if (seen.contains(pair.source)) continue;
        seen.append(pair.source);
        if (language_of(pair.source) == m_target_language) {
            std::vector<size_t> steps;
            if (pair.source != m_target_code)
                steps = route_from(m_pairs, pair.source, m_target_code, false);
            m_options.push_back({pair.source, std::move(steps)});
        } else if (std::vector<size_t> steps =
                       route_from(m_pairs, pair.source, m_target_code, m_through_another);
                   !steps.empty()) {
            m_options.push_back({pair.source, std::move(steps)});
        }
    }
}

std::vector<size_t> LanguageJudge::route(const QString& text, const DetectedLanguages& detected) {
    m_readings.clear();
    m_unrouted_guess.reset();
    m_cannot_read.clear();
    m_unread.clear();
    for (const Option& option : m_options) m_unread.push_back(&option);
    weigh_the_detector(detected);
    count_the_words(text);

    if (auto copy = copy_when_there_are_no_words()) return *copy;
    if (auto steps = the_only_way_to_read_it()) return *steps;
    if (auto steps = the_detectors_language_beyond_doubt()) return *steps;
    if (auto steps = the_detectors_language_its_reader_confirms()) return *steps;
    read_the_likely_languages();
    read_the_neighbours_the_detector_misses();
    read_the_rest_until_one_knows_nearly_all();
    read_the_close_neighbours_of_the_best();
    std::ranges::stable_sort(
        m_readings, [](const Reading& a, const Reading& b) { return a.known() > b.known(); });
    ask_the_detector_about_the_readers();
    read_the_detectors_language_that_has_no_route();
    if (auto steps = the_confident_detectors_language()) return *steps;
    if (auto steps = the_best_reader()) return *steps;
    return when_nobody_reads_it();
}

// The detector's languages as Apertium's codes, likeliest first, and how sure it is of the
// first: its guess orders the readers and breaks their ties, and on a longer text it decides
// for a language whose analyser knows few words.
void LanguageJudge::weigh_the_detector(const DetectedLanguages& detected) {
    m_ranked.clear();
    m_detected_name.clear();
    for (const QString& code : detected.codes) {
        QString name;
        const QStringList sources = detected_sources(code, &name);
        if (m_detected_name.isEmpty()) m_detected_name = name;
        for (const QString& source : sources) {
            if (!m_ranked.contains(source)) m_ranked.append(source);
        }
    }
    m_detector_reliable = detected.reliable && !m_ranked.isEmpty();
    m_detector_percent = detected.percents.value(0);
    m_detector_bytes = detected.text_bytes;
}

// The words the readers are weighed on: those in the text's own script, so that names, numbers
// and Latin words inside Devanagari or Cyrillic text neither count against its language nor for
// a Latin one, and no acronym or placeholder counts against any language.
void LanguageJudge::count_the_words(const QString& text) {
    m_sample = judging_sample(text);
    const QList<QStringView> all = words::of(m_sample);
    const bool capitals_are_acronyms = std::ranges::any_of(all, [](QStringView word) {
        return std::ranges::any_of(word, [](QChar c) { return c.isLower(); });
    });
    QList<QStringView> counted;
    for (const QStringView word : all) {
        if (!tells_no_language(m_sample, word, capitals_are_acronyms)) counted.append(word);
    }
    // The script most of its words are written in: an English word or two inside Urdu text
    // leave it Urdu.
    std::map<QChar::Script, qsizetype> words;
    for (const QStringView word : counted) ++words[words::script_of(word)];
    words.erase(QChar::Script_Common);
    const auto most_used = std::ranges::max_element(
        words, {}, [](const auto& script_words) { return script_words.second; });
    m_script = most_used == words.end() ? QChar::Script_Latin : most_used->first;
    m_words.clear();
    for (const QStringView word : counted) {
        if (words::script_of(word) == m_script) m_words.append(word.toString());
    }
}

// Each language's analyser reads the sample; a language written in another script, or whose
// analyser cannot run, has no reading.
void LanguageJudge::read(const std::vector<const Option*>& batch) {
    QStringList languages;
    for (const Option* option : batch) {
        if (script_of(option->language) == m_script) languages.append(option->language);
    }
    std::erase_if(m_unread, [&](const Option* option) {
        return std::ranges::find(batch, option) != batch.end();
    });
    if (languages.isEmpty()) return;
    const std::vector<std::optional<QStringList>> unknown = m_unknown_words(languages, m_sample);
    for (qsizetype i = 0; i < languages.size() && static_cast<size_t>(i) < unknown.size(); ++i) {
        const std::optional<QStringList>& unknown_surfaces = unknown[static_cast<size_t>(i)];
        if (!unknown_surfaces) {
            m_cannot_read.append(languages[i]);
            continue;
        }
        m_readings.push_back(reading_by(languages[i], *unknown_surfaces));
    }
}

// Which of the sample's words that count are among the surfaces a language's analyser did not
// know: a word whole, or a word the analyser took as parts, one of which it did not know.
LanguageJudge::Reading LanguageJudge::reading_by(const QString& language,
                                                 const QStringList& unknown_surfaces) const {
    QHash<QString, qsizetype> unknown;
    for (const QString& surface : unknown_surfaces) {
        for (const QStringView word : words::of(surface)) ++unknown[word.toString()];
    }
    const auto take = [&](const QString& word) {
        const auto at = unknown.find(word);
        if (at == unknown.end() || *at == 0) return false;
        --*at;
        return true;
    };
    Reading reading{language, m_words.size(), 0, {}};
    reading.missed.reserve(static_cast<size_t>(m_words.size()));
    for (const QString& word : std::as_const(m_words)) {
        const QList<QStringView> parts = parts_of(word);
        const bool missed =
            take(word) || (parts.size() > 1 && std::ranges::any_of(parts, [&](QStringView part) {
                               return take(part.toString());
                           }));
        reading.missed.push_back(missed);
        if (missed) ++reading.unknown;
    }
    return reading;
}

// Whether a close neighbour's reader (which the detector and the counts tell apart least) knows
// more of the words this reading does not know than this reading knows of those the neighbour does
// not: the words only one of them knows tell which language it is.
bool LanguageJudge::outknown(const Reading& reading) const {
    const auto knows_beyond = [](const Reading& knower, const Reading& rival) {
        qsizetype beyond = 0;
        for (size_t i = 0; i < knower.missed.size() && i < rival.missed.size(); ++i) {
            if (!knower.missed[i] && rival.missed[i]) ++beyond;
        }
        return beyond;
    };
    return std::ranges::any_of(m_readings, [&](const Reading& other) {
        return &other != &reading && are_close_neighbours(other.language, reading.language) &&
               knows_most(other) && knows_beyond(other, reading) > knows_beyond(reading, other);
    });
}

// The languages the detector names and the target's own read first: most texts are in one of
// them.
void LanguageJudge::read_the_likely_languages() {
    std::vector<const Option*> first;
    for (const Option* option : m_unread) {
        if (detector_rank(option->language) < m_ranked.size() ||
            language_of(option->language) == m_target_language)
            first.push_back(option);
    }
    std::ranges::stable_sort(first, {},
                             [&](const Option* option) { return detector_rank(option->language); });
    read(first);
}

// The detector knows no Occitan, Breton, Aragonese, …: their text it takes for a neighbour's
// (Occitan for Catalan), which then knows many of the words but not nearly all.
void LanguageJudge::read_the_neighbours_the_detector_misses() {
    const Reading* found = best();
    if (!found || knows_nearly_all(*found)) return;
    QStringList neighbours = neighbours_the_detector_misses(m_pairs, found->language);
    if (!m_ranked.isEmpty()) neighbours += neighbours_the_detector_misses(m_pairs, m_ranked[0]);
    std::vector<const Option*> batch;
    for (const Option* option : m_unread) {
        if (neighbours.contains(option->language)) batch.push_back(option);
    }
    if (!batch.empty()) read(batch);
}

// Until one language knows nearly every word (every word of a few), the others read it, a few at
// a time, those of the detector's language's family first, then of the target's, then
// Apertium's broadest: the text is most likely in one of them, and reading stops early.
void LanguageJudge::read_the_rest_until_one_knows_nearly_all() {
    const QString guess = m_ranked.value(0);
    const auto closeness = [&](const Option* option) {
        const QString family = family_of(option->language);
        return std::tuple(-static_cast<int>(!guess.isEmpty() && family == family_of(guess)),
                          -static_cast<int>(family == family_of(m_target_language)),
                          pivot_rank(option->language), option->language);
    };
    std::ranges::sort(m_unread, {}, closeness);
    constexpr std::ptrdiff_t at_a_time = 4;
    constexpr qsizetype a_few_words = 20;
    const auto settled = [&] {
        const Reading* found = best();
        return found &&
               (m_words.size() < a_few_words ? found->unknown == 0 : knows_nearly_all(*found));
    };
    while (!m_unread.empty() && !settled()) {
        read({m_unread.begin(), m_unread.begin() + std::min(at_a_time, std::ssize(m_unread))});
    }
}

// The best reader's close neighbours read the text too, should the reading have stopped before
// them: it reads their texts nearly as well as its own, and the words only one knows decide.
void LanguageJudge::read_the_close_neighbours_of_the_best() {
    const Reading* found = best();
    // A reader that knows every word no neighbour knows more of.
    if (!found || !knows_most(*found) || found->unknown == 0) return;
    const QStringList neighbours = close_neighbours(m_pairs, found->language);
    std::vector<const Option*> batch;
    for (const Option* option : m_unread) {
        if (neighbours.contains(option->language)) batch.push_back(option);
    }
    if (!batch.empty()) read(batch);
}

// Text with no word in any language (names, code, numbers) is written as it is.
std::optional<std::vector<size_t>> LanguageJudge::copy_when_there_are_no_words() const {
    if (m_words.isEmpty()) return std::vector<size_t>{};
    return std::nullopt;
}

// The only way to read the text, and the detector's first guess however unsure: nothing to weigh.
std::optional<std::vector<size_t>> LanguageJudge::the_only_way_to_read_it() const {
    if (m_options.size() == 1 && !m_ranked.isEmpty() && m_options.front().language == m_ranked[0])
        return m_options.front().steps;
    return std::nullopt;
}

// The language the detector is confident of, when it has a route into the target and is the
// only language the detector found with one: a text the judging may settle early. Not for text
// the detector puts in the target's own language, as a copy needs the readers' word.
const LanguageJudge::Option* LanguageJudge::the_detectors_clear_guess() const {
    if (!detector_is_confident()) return nullptr;
    const QString& guess = m_ranked.front();
    const Option* option = option_of(guess);
    if (!option || option->steps.empty() || language_of(guess) == m_target_language) return nullptr;
    for (const QString& other : m_ranked.sliced(1)) {
        if (option_of(other) || language_of(other) == m_target_language) return nullptr;
    }
    return option;
}

// Where no installed language could be mistaken for the detector's clear guess, no analyser
// reads the text, and through APY judging asks nothing of the server. The detector mistakes a
// language for another of its family (Galician for Portuguese), and a language its model lacks
// for any at all (Aragonese for English).
std::optional<std::vector<size_t>> LanguageJudge::the_detectors_language_beyond_doubt() const {
    const Option* guess = the_detectors_clear_guess();
    if (!guess) return std::nullopt;
    for (const Option& other : m_options) {
        if (&other != guess && (unknown_to_the_detector(other.language) ||
                                family_of(other.language) == family_of(guess->language)))
            return std::nullopt;
    }
    return guess->steps;
}

// Otherwise the guess's own analyser reads the text first; knowing nearly every word, it settles
// the judging with no other reader started.
std::optional<std::vector<size_t>> LanguageJudge::the_detectors_language_its_reader_confirms() {
    const Option* guess = the_detectors_clear_guess();
    if (!guess) return std::nullopt;
    read({guess});
    const Reading* reading = reading_of(guess->language);
    if (reading && knows_nearly_all(*reading)) return steps_of(*reading);
    return std::nullopt;
}

// A language the detector is confident of, on a text long enough for it to be, is the text's
// language unless another reader knows clearly more of its words: its analyser may know few
// words (Hindi's), or none when it cannot run, and then its route tells what failed.
std::optional<std::vector<size_t>> LanguageJudge::the_confident_detectors_language() const {
    if (!detector_is_confident()) return std::nullopt;
    const QString& guess = m_ranked.front();
    const Option* option = option_of(guess);
    if (!option) return std::nullopt;
    const Reading* reading = reading_of(guess);
    const Reading* found = best();
    if (reading && found && found->known() - reading->known() > detector_margin &&
        knows_most(*found))
        return std::nullopt;
    if (reading && outknown(*reading)) return std::nullopt;
    if (reading) return steps_of(*reading);
    if (m_cannot_read.contains(guess)) return option->steps;
    return std::nullopt;
}

// The language whose analyser knows the most words reads the text, when it knows most of them.
// Readers about as good as the best are told apart by the detector's order, then a language
// the detector cannot know, then a translation before a copy (a copy must never pass for a
// translation), then Apertium's broadest languages.
// A language the detector names and no route takes into the target is the text's, unless the
// reader knows nearly every word, is one the detector cannot know, or the named language's own
// analyser knows clearly fewer words: Spanish knows three of the five words of "A casa é muito
// bonita.", which is Portuguese; Breton, which it calls Welsh, is Breton.
std::optional<std::vector<size_t>> LanguageJudge::the_best_reader() const {
    const Reading* found = the_likeliest_of_the_best();
    if (!found || !knows_most(*found)) return std::nullopt;
    const QString guess = m_ranked.value(0);
    if (detector_is_sure() && !option_of(guess) && !reading_of(guess) &&
        language_of(guess) != m_target_language && !knows_nearly_all(*found) &&
        !unknown_to_the_detector(found->language) && !the_detectors_language_is_refuted())
        no_route(m_pairs, m_detected_name, m_target_code, m_through_another, m_service);
    return steps_of(*found);
}

// Of the readers about as good as the best, the likeliest: one whose language writes every letter
// of the text (Ukrainian, not Russian, for "Сильна піщана буря"), then the detector's order, then
// one it cannot know (it knows the others and passed them over), then a translation before a
// copy, then Apertium's broadest languages.
const LanguageJudge::Reading* LanguageJudge::the_likeliest_of_the_best() const {
    const Reading* found = nullptr;
    for (const Reading& reading : m_readings) {
        if (!close_to_best(reading)) continue;
        const auto key = [&](const Reading& each) {
            return std::tuple(!writes_every_letter(each.language, m_words), outknown(each),
                              detector_rank(each.language), !unknown_to_the_detector(each.language),
                              option_of(each.language)->steps.empty(), pivot_rank(each.language));
        };
        if (!found || key(reading) < key(*found)) found = &reading;
    }
    return found;
}

// No analyser knows most of the words. A language the detector is sure of is the text's: its
// route when it has one and its analyser knows a few of the words (or the text is long enough
// for the detector to be trusted), else a failure naming it. Otherwise the text is in no
// language here (names, placeholder Latin) and is written as it is.
std::vector<size_t> LanguageJudge::when_nobody_reads_it() const {
    constexpr double a_few = 0.25;
    const QString guess = m_ranked.value(0);
    if (detector_is_sure()) {
        const Reading* reading = reading_of(guess);
        const bool cannot_read = m_cannot_read.contains(guess);
        if (const Option* option = option_of(guess);
            option && (reading || cannot_read) &&
            (detector_is_confident() || cannot_read ||
             (reading->known() >= a_few && best()->known() - reading->known() <= detector_margin)))
            return reading ? steps_of(*reading) : option->steps;
        if (!option_of(guess) && language_of(guess) != m_target_language &&
            !the_detectors_language_is_refuted())
            no_route(m_pairs, m_detected_name, m_target_code, m_through_another, m_service);
    }
    if (m_script != QChar::Script_Latin && m_script != script_of(m_target_language))
        return from_another_script();
    return {};
}

// Text in a script other than Latin (that of names, code and placeholder text) and other than the
// target's is in some language, never the target's: a copy would pass it off as translated. The
// detector's language when it writes that script and has a route (Hindi, whose analyser knows few
// words of a line), else the reader that knows any of it (Macedonian, which the detector calls
// Serbian: Apertium reads Serbo-Croatian only in Latin script), else a failure.
std::vector<size_t> LanguageJudge::from_another_script() const {
    const QString guess = m_ranked.value(0);
    if (const Option* option = option_of(guess);
        option && !option->steps.empty() && script_of(guess) == m_script)
        return option->steps;
    if (const Reading* found = the_likeliest_of_the_best(); found && found->unknown < found->words)
        return steps_of(*found);
    no_route(m_pairs, {}, m_target_code, m_through_another, m_service);
}

// The detector's sure language that has no route into the target is named in a failure; when an
// installed pair reads it (English into Romanian, which no pair reaches from English), its own
// analyser reads the text first, as the detector is often sure and wrong on a line.
void LanguageJudge::read_the_detectors_language_that_has_no_route() {
    const QString guess = m_ranked.value(0);
    if (!detector_is_sure() || option_of(guess) || language_of(guess) == m_target_language ||
        script_of(guess) != m_script)
        return;
    if (const Reading* found = best(); found && knows_nearly_all(*found)) return;
    const auto pair = std::ranges::find_if(
        m_pairs, [&](const Pair& each) { return language_of(each.source) == guess; });
    if (pair == m_pairs.end()) return;
    const std::vector<std::optional<QStringList>> unknown =
        m_unknown_words({pair->source}, m_sample);
    if (unknown.empty() || !unknown.front()) return;
    m_unrouted_guess = reading_by(pair->source, *unknown.front());
}

// The detector's sure language has no route into the target, and readers know words of the text:
// the detector, asked whether the text could be in a reader's language instead, may say it is,
// and fit it better than its own first guess. On a line it takes Croatian for Czech, Ukrainian
// for Serbian and Indonesian for Tagalog; leaning towards Spanish, it still finds "A casa é muito
// bonita." Portuguese.
void LanguageJudge::ask_the_detector_about_the_readers() {
    if (m_ranked.isEmpty() || option_of(m_ranked[0]) ||
        language_of(m_ranked[0]) == m_target_language)
        return;
    std::optional<DetectedLanguages> own_guess;
    std::optional<DetectedLanguages> agreed;
    for (const Reading& reading : m_readings) {
        if (!close_to_best(reading) || reading.unknown == reading.words) continue;
        const QString language = language_of(reading.language);
        const QString hint = detector_code_of(language);
        if (hint.isEmpty() || detected_sources(hint).value(0) != language) continue;
        if (!own_guess) own_guess = m_ask_detector(m_sample, {});
        DetectedLanguages asked = m_ask_detector(m_sample, hint);
        if (asked.codes.isEmpty() || !detected_sources(asked.codes[0]).contains(language) ||
            asked.score < own_guess->score)
            continue;
        if (!agreed || asked.score > agreed->score) agreed = std::move(asked);
    }
    if (agreed) weigh_the_detector(*agreed);
}

// The detector's language with no route knows clearly fewer of the words than the best reader.
bool LanguageJudge::the_detectors_language_is_refuted() const {
    const Reading* found = best();
    return m_unrouted_guess && found && found->known() - m_unrouted_guess->known() > close_margin;
}

const LanguageJudge::Option* LanguageJudge::option_of(const QString& language) const {
    const auto it = std::ranges::find(m_options, language, &Option::language);
    return it == m_options.end() ? nullptr : &*it;
}

const LanguageJudge::Reading* LanguageJudge::reading_of(const QString& language) const {
    const auto it = std::ranges::find(m_readings, language, &Reading::language);
    return it == m_readings.end() ? nullptr : &*it;
}

const LanguageJudge::Reading* LanguageJudge::best() const {
    const auto it = std::ranges::max_element(m_readings, {}, &Reading::known);
    return it == m_readings.end() ? nullptr : &*it;
}

qsizetype LanguageJudge::detector_rank(const QString& language) const {
    const qsizetype at = m_ranked.indexOf(language_of(language));
    return at < 0 ? m_ranked.size() : at;
}

// Sure of its first language, and finding most of the text in it, however short the text.
bool LanguageJudge::detector_is_sure() const {
    return m_detector_reliable && m_detector_percent >= confident_percent;
}

bool LanguageJudge::detector_is_confident() const {
    return detector_is_sure() && m_detector_bytes >= confident_bytes;
}

bool LanguageJudge::knows_most(const Reading& reading) const {
    return reading.known() >= most;
}

bool LanguageJudge::knows_nearly_all(const Reading& reading) const {
    return reading.known() >= nearly_all;
}

// Within a few percent of the best: on a short text, a tie.
bool LanguageJudge::close_to_best(const Reading& reading) const {
    const Reading* found = best();
    if (!found) return false;
    return found->known() - reading.known() <= close_margin;
}

// Neither the detector nor analysers from different packages tell a language's variants apart:
// text a variant reads best goes by the language's own pairs when the language's own analyser
// knows most of it too (Occitan by oc-ca, whichever Occitan analyser knows a few more of its
// words; Nynorsk into Nynorsk as it is, whichever of its standards knows more).
std::vector<size_t> LanguageJudge::steps_of(const Reading& reading) const {
    const Option* own = option_of(language_of(reading.language));
    if (const Reading* plain = reading_of(language_of(reading.language));
        own && plain && knows_most(*plain))
        return own->steps;
    return option_of(reading.language)->steps;
}

}  // namespace apertium
