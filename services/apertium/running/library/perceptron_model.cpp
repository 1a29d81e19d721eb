// SPDX-License-Identifier: MIT
// Apertium's perceptron headers name a member "slots", which Qt's headers define as a macro:
// this file includes none of Qt's.
#include "apertium/running/library/perceptron_model.h"

#include <apertium/perceptron_tagger.h>
#include <lttoolbox/exception.h>
#include <fstream>

namespace apertium {

bool is_perceptron_model(const std::string& path) {
    std::ifstream model(path, std::ios::binary);
    if (!model) return false;  // loading it says why
    try {
        const Apertium::TaggerFlags flags;
        Apertium::PerceptronTagger perceptron(flags);
        perceptron.deserialise(model);
    } catch (const DeserialisationException&) {
        return false;
    } catch (...) {
        return true;  // a model neither reader takes: the program itself says what is wrong
    }
    return true;
}

}  // namespace apertium
