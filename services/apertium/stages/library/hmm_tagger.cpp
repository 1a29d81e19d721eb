// SPDX-License-Identifier: MIT
#include "apertium/stages/library/hmm_tagger.h"

#include "apertium/stages/library/command_options.h"
#include "apertium/stages/library/library_input.h"

#include <apertium/file_morpho_stream.h>
#include <apertium/tagger_word.h>
#include <unistd.h>
#include <string>

using namespace Qt::StringLiterals;

namespace apertium {

std::unique_ptr<LibraryProgram> HmmTagger::from(const QStringList& command) {
    const std::optional<CommandOptions> options = CommandOptions::of(command);
    // -g alone picks the hidden Markov model; -gx and the like are other models.
    if (!options || !options->has(u'g') || !options->only(u"zg"_s) || options->files.size() != 1) {
        return nullptr;
    }
    auto stage = std::make_unique<HmmTagger>();
    stage->m_file = options->files.front();
    return stage;
}

QString HmmTagger::name() const {
    return u"apertium-tagger"_s;
}

void HmmTagger::load() {
    FILE* file = open_data_file(m_file);
    Apertium::TaggerFlags flags;
    flags.setNullFlush(true);
    m_hmm = std::make_unique<HMM>(flags);
    m_hmm->deserialise(file);
    std::fclose(file);
    m_open_class = m_hmm->get_tagger_data().getOpenClass();
}

void HmmTagger::before_text() {
    if (!m_hmm) return;
    m_hmm->get_tagger_data().setOpenClass(m_open_class);
    TaggerWord::setArrayTags(m_hmm->getArrayTags());
    TaggerWord::generate_marks = false;
}

void HmmTagger::run(int input_fd, UFILE* output) {
    // The library reads a tagger's input only by name.
    const std::string path = "/dev/fd/" + std::to_string(input_fd);
    {
        FileMorphoStream stream(path.c_str(), false, &m_hmm->get_tagger_data());
        stream.setNullFlush(true);
        m_hmm->tagger(stream, output);
    }
    ::close(input_fd);
}

}  // namespace apertium
