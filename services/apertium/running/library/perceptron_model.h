// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace apertium {

// Whether Apertium's tagger takes the model at path for a perceptron's: it reads a model as a
// perceptron's when the perceptron's reader takes it, and as a hidden Markov model's only when
// that reader refuses it. A model of the one kind read as the other tags wrongly, without a word.
bool is_perceptron_model(const std::string& path);

}  // namespace apertium
