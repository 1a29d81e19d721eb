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

// "cat_valencia" → "cat": the language whatever its variant.
QString language_of(const QString& apertium_code);

// The languages, by Apertium's codes, of a text the detector puts in detector_code ("no" is
// "nob" or "nno"); name, when given, gets the language's name. Empty for a code the language
// table does not know.
QStringList detected_sources(const QString& detector_code, QString* name = nullptr);

// The detector's code for a language by Apertium's code ("hbs" → "hr"), empty when the language
// table does not know it.
QString detector_code_of(const QString& apertium_code);

// The family of a language ("romance" for "cat_valencia"), or the language itself when it has
// none listed: a third language of the same family loses least in a chain.
QString family_of(const QString& apertium_code);

// The rank of a third language among those equally close: Apertium's broadest first, Esperanto
// last (chains through it leave Esperanto words in).
int pivot_rank(const QString& apertium_code);

// The pairs (indices into pairs) from source into target: one, or with through_another two
// through the closest third language; empty when there is no route.
std::vector<size_t> route_from(std::span<const Pair> pairs, const QString& source,
                               const QString& target, bool through_another);

// Fails with what the text looks like (detected_name, or that its language could not be told)
// and the languages that reach target_code, in a few lines however many pairs are installed.
[[noreturn]] void no_route(std::span<const Pair> pairs, const QString& detected_name,
                           const QString& target_code, bool through_another,
                           const QString& service);

// Whether the language detector's model lacks the language (Occitan, Breton, Esperanto, …): it
// takes their text for a neighbour's, or for any language at all.
bool unknown_to_the_detector(const QString& apertium_code);

// The languages that pairs start from, of language's family, that the language detector does not
// know: text in them it takes for a neighbour ("oci" for "cat", Occitan for Catalan).
QStringList neighbours_the_detector_misses(std::span<const Pair> pairs, const QString& language);

// The languages that pairs start from so close to language that most words of a text in one are
// words of the other too (Nynorsk, Bokmål and Danish; Galician and Portuguese; Malay and
// Indonesian): only the words one of them knows and the other does not tell them apart.
QStringList close_neighbours(std::span<const Pair> pairs, const QString& language);

// Whether two languages (Apertium's codes, any variant) are such close neighbours.
bool are_close_neighbours(const QString& one, const QString& other);

// The pairs (indices into pairs) from source, the one to read source's text with first: those
// into Apertium's broadest languages first, whose analysers are its most complete.
std::vector<size_t> pairs_from(std::span<const Pair> pairs, const QString& source);

// The first words of a text, enough to judge its language by, in Unicode's composed form.
QString judging_sample(const QString& text);

// The words in a translation that Apertium marked as unknown ("*word"), without their marks.
QStringList marked_unknown_words(const QString& translation);

}  // namespace apertium
