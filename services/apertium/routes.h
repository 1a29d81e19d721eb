// SPDX-License-Identifier: MIT
#pragma once

#include "language_detector.h"
#include "language_table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// Which of Apertium's installed language pairs take a text into a target language.
namespace apertium {

// An installed language pair, by Apertium's codes: "eng" to "spa", "fra" to "cat_valencia".
struct Pair {
    QString source;
    QString target;
};

// The code Apertium uses for a row of the language table ("eng", "por_BR", "cat_valencia");
// Croatian, Serbian and Bosnian are variants of Serbo-Croatian ("hbs_HR"), and Norwegian is
// Bokmål ("nob").
QString code_of(const Language& language);

// A person's name for a language: "Spanish", "Croatian" for "hbs_HR", "Catalan (Valencian,
// Unified)" for "cat_valencia_uni"; a variant the table lacks keeps its code in brackets.
QString display_name(const QString& apertium_code);

// How many words of sample each of languages (Apertium's codes: "spa", "oci_aran") does not
// know, in the same order: the words its analyser, or a pair from it, finds no entry for.
// nullopt for a language that cannot be read, which leaves it out of the judging.
using UnknownWords = std::function<std::vector<std::optional<qsizetype>>(
    const QStringList& languages, const QString& sample)>;

// The languages that pairs start from, of language's family, that the language detector does not
// know: text in them it takes for a neighbour ("oci" for "cat", Occitan for Catalan).
QStringList neighbours_the_detector_misses(std::span<const Pair> pairs, const QString& language);

// The pairs (indices into pairs) from source, the one to read source's text with first: those
// into Apertium's broadest languages first, whose analysers are its most complete.
std::vector<size_t> pairs_from(std::span<const Pair> pairs, const QString& source);

// The pairs (indices into pairs) that take text into target: one pair, or with through_another
// two chained through a third language. Empty when the text is to be written as it is. A
// regional target ("en-gb", "hr" as "hbs_HR") uses the base language's pairs when no pair has
// that variant.
//
// On a long text the detector decides when it is sure. Otherwise the languages' own readers do
// (unknown_words): those of the detector's languages and of the target's first, every other
// language with a route only when none of those knows nearly every word. The language that
// knows most words wins. Text that no language reads is written as it is (names, code,
// placeholder text); text the detector puts in a language no installed pair reads, and that no
// reader knows nearly all of, fails with a TranslationFailure naming that language and those
// that reach the target.
std::vector<size_t> route(std::span<const Pair> pairs, const QString& text,
                          const DetectedLanguages& detected, const Language& target,
                          bool through_another, const QString& service,
                          const UnknownWords& unknown_words);

// The first words of a text, enough to judge its language by.
QString judging_sample(const QString& text);

// The words in a translation that Apertium marked as unknown ("*word").
qsizetype marked_unknown_words(const QString& translation);

// The words in a text.
qsizetype word_count(const QString& text);

}  // namespace apertium
