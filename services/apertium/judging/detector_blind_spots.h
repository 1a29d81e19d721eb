// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/judging/pair.h"

#include <QString>
#include <QStringList>
#include <span>

namespace apertium {

// Whether the language detector's model lacks the language (Occitan, Breton, Esperanto, …): it
// takes their text for a neighbour's, or for any language at all.
bool unknown_to_the_detector(const QString& apertium_code);

// The languages that pairs start from, of language's family, that the language detector does not
// know: text in them it takes for a neighbour ("oci" for "cat", Occitan for Catalan).
QStringList neighbours_the_detector_misses(std::span<const Pair> pairs, const QString& language);

}  // namespace apertium
