// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace apertium {

// The first words of a text, enough to judge its language by, in Unicode's composed form: a
// cut at a word's start near judging_sample_chars, found within a few characters past it.
inline constexpr qsizetype judging_sample_chars = 2000;
QString judging_sample(const QString& text);

}  // namespace apertium
