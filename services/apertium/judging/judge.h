// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/judging/pair.h"
#include "language_detector.h"
#include "language_table.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace apertium {

// The words of sample each of languages (Apertium's codes: "spa", "oci_aran") does not know, in
// the same order: those its analyser, or a pair from it, finds no entry for. nullopt for a
// language that cannot be read.
using UnknownWords = std::function<std::vector<std::optional<QStringList>>(
    const QStringList& languages, const QString& sample)>;

// What the detector says of a text, leaning towards the language hint (its code: "hr") when one
// is given.
using AskDetector = std::function<DetectedLanguages(const QString& text, const QString& hint)>;

// Which language a text is in, and so which installed pairs take it into a target language. The
// detector (CLD2) and each language's own analyser both have a say; neither alone decides.
class LanguageJudge {
public:
    // A language that read the sample: how many of the words it could know it does not.
    struct Reading {
        QString language;
        qsizetype words = 0;  // the sample's words in the language's script, names left out
        qsizetype unknown = 0;
        std::vector<bool> missed;  // of each of those words, whether it is unknown
        double known() const {
            return words == 0 ? 0.0
                              : 1.0 - static_cast<double>(unknown) / static_cast<double>(words);
        }
    };

    // service names the translator in failures ("Apertium"); ask_detector asks the detector again
    // about a part of the text.
    LanguageJudge(std::span<const Pair> pairs, const Language& target, bool through_another,
                  QString service, UnknownWords unknown_words, AskDetector ask_detector);

    // The pairs (indices into pairs) that take text into the target: one pair, or two through a
    // third language. Empty when the text is to be written as it is. Throws TranslationFailure
    // naming the language the text looks like when no installed pair reads it.
    std::vector<size_t> route(const QString& text, const DetectedLanguages& detected);

    // What the last route() read, best first.
    const std::vector<Reading>& readings() const { return m_readings; }

private:
    // A way to read the text: a language with a route into the target, or the target's own
    // language (steps empty: written as it is).
    struct Option {
        QString language;
        std::vector<size_t> steps;
    };

    void find_options();
    void weigh_the_detector(const DetectedLanguages& detected);
    void count_the_words(const QString& text);
    void read(const std::vector<const Option*>& batch);
    void read_the_likely_languages();
    void read_the_neighbours_the_detector_misses();
    void read_the_rest_until_one_knows_nearly_all();
    void read_the_close_neighbours_of_the_best();
    void read_the_detectors_language_that_has_no_route();
    void ask_the_detector_about_the_readers();
    std::optional<std::vector<size_t>> copy_when_there_are_no_words() const;
    std::optional<std::vector<size_t>> the_only_way_to_read_it() const;
    const Option* the_detectors_clear_guess() const;
    std::optional<std::vector<size_t>> the_detectors_language_beyond_doubt() const;
    std::optional<std::vector<size_t>> the_detectors_language_its_reader_confirms();
    std::optional<std::vector<size_t>> the_confident_detectors_language() const;
    std::optional<std::vector<size_t>> the_best_reader() const;
    std::vector<size_t> when_nobody_reads_it() const;
    std::vector<size_t> from_another_script() const;

    const Option* option_of(const QString& language) const;
    const Reading* reading_of(const QString& language) const;
    const Reading* best() const;
    const Reading* the_likeliest_of_the_best() const;
    bool the_detectors_language_is_refuted() const;
    Reading reading_by(const QString& language, const QStringList& unknown_surfaces) const;
    bool outknown(const Reading& reading) const;
    qsizetype detector_rank(const QString& language) const;
    bool detector_is_sure() const;
    bool detector_is_confident() const;
    bool knows_most(const Reading& reading) const;
    bool knows_nearly_all(const Reading& reading) const;
    bool close_to_best(const Reading& reading) const;
    std::vector<size_t> steps_of(const Reading& reading) const;

    std::span<const Pair> m_pairs;
    QString m_target_code;
    QString m_target_language;
    bool m_through_another;
    QString m_service;
    UnknownWords m_unknown_words;
    AskDetector m_ask_detector;
    std::vector<Option> m_options;

    // Of the text being judged.
    QString m_sample;
    QChar::Script m_script = QChar::Script_Latin;
    QStringList m_words;   // the sample's words in its script, names and numbers left out
    QStringList m_ranked;  // the detector's languages as Apertium's codes, likeliest first
    QString m_detected_name;
    bool m_detector_reliable = false;
    int m_detector_percent = 0;
    int m_detector_bytes = 0;
    std::vector<const Option*> m_unread;
    std::vector<Reading> m_readings;
    QStringList m_cannot_read;  // languages none of whose analysers could run
    // The detector's sure language when it has no route into the target, read by its analyser.
    std::optional<Reading> m_unrouted_guess;
};

// The script a language is written in by Apertium's analysers: Devanagari for "hin", Arabic
// for "urd", Cyrillic for "rus"; Latin for one the locale data does not know.
QChar::Script script_of(const QString& apertium_code);

}  // namespace apertium
