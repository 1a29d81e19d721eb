// SPDX-License-Identifier: MIT
// Apertium's perceptron headers name a member "slots", which Qt's headers define as a macro:
// this file includes none of Qt's.
#include "apertium/stages/library/perceptron_model.h"

#include <apertium/perceptron_tagger.h>
#include <apertium/stream.h>
#include <lttoolbox/exception.h>
#include <unistd.h>
#include <ext/stdio_filebuf.h>
#include <fstream>
#include <ostream>
#include <stdexcept>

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

struct PerceptronModel::Loaded {
    Apertium::TaggerFlags flags;
    Apertium::PerceptronTagger tagger{flags};
};

PerceptronModel::PerceptronModel(const std::string& path) : m_loaded(new Loaded) {
    std::ifstream model(path, std::ios::binary);
    if (!model) {
        delete m_loaded;
        throw std::runtime_error("cannot open " + path);
    }
    m_loaded->flags.setNullFlush(true);
    try {
        m_loaded->tagger.deserialise(model);
    } catch (...) {
        delete m_loaded;
        throw;
    }
}

PerceptronModel::~PerceptronModel() {
    delete m_loaded;
}

void PerceptronModel::tag(int input_fd, FILE* output_file) {
    // The library reads a stream only by name, and writes to a C++ stream.
    const std::string path = "/dev/fd/" + std::to_string(input_fd);
    {
        Apertium::Stream input(m_loaded->flags, path.c_str());
        __gnu_cxx::stdio_filebuf<char> buffer(output_file, std::ios::out);
        std::ostream output(&buffer);
        m_loaded->tagger.tag(input, output);
        output.flush();
    }
    ::close(input_fd);
}

}  // namespace apertium
