// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/judging/pair.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

// Which of Apertium's installed language pairs take a text into a target language.
namespace apertium {

// The rank of a third language among those equally close: Apertium's broadest first, Esperanto
// last (chains through it leave Esperanto words in).
int pivot_rank(const QString& apertium_code);

// The pair (an index into pairs) from source into target, if one is installed.
std::optional<size_t> pair_from(std::span<const Pair> pairs, const QString& source,
                                const QString& target);

// The pairs (indices into pairs) from source into target: one, or with through_another two
// through the closest third language; empty when there is no route.
std::vector<size_t> route_from(std::span<const Pair> pairs, const QString& source,
                               const QString& target, bool through_another);

// The pairs (indices into pairs) from source, the one to read source's text with first: those
// into Apertium's broadest languages first, whose analysers are its most complete.
std::vector<size_t> pairs_from(std::span<const Pair> pairs, const QString& source);

}  // namespace apertium
