// SPDX-License-Identifier: MIT
#pragma once

#include "apertium_protocol.h"
#include "language_table.h"

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

// Which of Apertium's installed language pairs take a text into a target language.
namespace apertium {

// The code Apertium uses for a row of the language table ("eng", "por_BR", "cat_valencia").
QString code_of(const Language& language);

// "Spanish", or "English (eng_US)" for a variant.
QString display_name(const QString& apertium_code);

// The pairs (indices into pairs) that take a text in one of the detected languages (most likely
// first, as language_detector gives them) into target: one pair, or with through_another two
// chained through a third language. Empty when the text is already in the target language.
// Throws TranslationFailure, naming the languages that can reach the target.
std::vector<size_t> route(std::span<const Pair> pairs, const QStringList& detected,
                          const Language& target, bool through_another, const QString& service);

}  // namespace apertium
