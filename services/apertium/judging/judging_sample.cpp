// SPDX-License-Identifier: MIT
#include "apertium/judging/judging_sample.h"

#include "words.h"

namespace apertium {

QString judging_sample(const QString& text) {
    // Enough words to tell a language by, and a cost that no text can stretch: a cut at a word's
    // start, or inside a word longer than the sample. Composed as Unicode composes it, so that
    // a decomposed text reads as the same text does composed.
    return words::start_of(text, judging_sample_chars)
        .toString()
        .normalized(QString::NormalizationForm_C);
}

}  // namespace apertium
