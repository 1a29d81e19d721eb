// SPDX-License-Identifier: MIT
#pragma once

#include "language_detector.h"
#include "language_table.h"

#include <QString>
#include <QStringList>
#include <functional>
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

// How many words of sample the pair does not know: the words Apertium marks as unknown when it
// translates the sample with that pair.
using UnknownWords = std::function<qsizetype(const Pair& pair, const QString& sample)>;

// The pairs (indices into pairs) that take text into target: one pair, or with through_another
// two chained through a third language. Empty when the text is already in the target language.
// A regional target ("en-gb", "hr" as "hbs_HR") uses the base language's pairs when no pair has
// that variant.
//
// The detector decides when it is sure. When it is not (short text, or a language with no
// route), the installed pairs decide: the source whose pair knows most of the text's words,
// the target language itself included when a pair from it can read the text; the detector's
// order breaks ties. Throws TranslationFailure, naming the languages that can reach the target,
// when no installed pair reads the text.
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
