// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>

namespace apertium {

// Whether Apertium's tagger takes the model at path for a perceptron's: it reads a model as a
// perceptron's when the perceptron's reader takes it, and as a hidden Markov model's only when
// that reader refuses it. A model of the one kind read as the other tags wrongly, without a word.
bool is_perceptron_model(const std::string& path);

// Apertium's perceptron tagger, loaded once from its model, tagging what it reads. Its texts
// leave nothing behind in it for the next: it tags each sentence from the model alone.
class PerceptronModel {
public:
    // Throws std::exception, saying why, when the model cannot be read.
    explicit PerceptronModel(const std::string& path);
    ~PerceptronModel();
    PerceptronModel(const PerceptronModel&) = delete;
    PerceptronModel& operator=(const PerceptronModel&) = delete;

    // Tags what comes in on input_fd (which it takes over) onto output, each text ended by a
    // NUL, until the input ends.
    void tag(int input_fd, FILE* output);

private:
    struct Loaded;
    Loaded* m_loaded;
};

}  // namespace apertium
