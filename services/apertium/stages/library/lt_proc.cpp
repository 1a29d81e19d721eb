// SPDX-License-Identifier: MIT
#include "apertium/stages/library/lt_proc.h"

#include "apertium/stages/library/command_options.h"
#include "apertium/stages/library/library_input.h"

#include <QFile>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

// The modes the library road takes, by the letter that picks each.
const QString mode_letters = u"abegnpx"_s;

}  // namespace

std::unique_ptr<LibraryProgram> LtProc::from(const QStringList& command) {
    const std::optional<CommandOptions> options = CommandOptions::of(command);
    // -w, -c: how case is matched.
    if (!options || !options->only(u"z"_s + u"wc"_s + mode_letters) || options->files.size() != 1) {
        return nullptr;
    }
    auto program = std::make_unique<LtProc>();
    program->m_file = options->files.front();
    program->m_dictionary_case = options->has(u'w');
    program->m_case_sensitive = options->has(u'c');
    QString modes;
    for (const QChar letter : options->letters) {
        if (mode_letters.contains(letter)) modes += letter;
    }
    if (modes.isEmpty()) {
        program->m_mode = u'a';
    } else if (modes.size() == 1) {
        program->m_mode = modes.front();
    } else if (modes == u"nb"_s || modes == u"bn"_s) {
        program->m_mode = u'b';
        program->m_unmarked = true;
    } else {
        return nullptr;
    }
    return program;
}

QString LtProc::name() const {
    return u"lt-proc"_s;
}

void LtProc::load() {
    FILE* file = open_data_file(m_file);
    m_processor.load(file);
    std::fclose(file);
    m_processor.setNullFlush(true);
    m_processor.setDictionaryCaseMode(m_dictionary_case);
    m_processor.setCaseSensitiveMode(m_case_sensitive);
    switch (m_mode.unicode()) {
        case u'b':
            m_processor.initBiltrans();
            break;
        case u'e':
            m_processor.initDecomposition();
            break;
        case u'g':
        case u'n':
            m_processor.initGeneration();
            break;
        case u'p':
        case u'x':
            m_processor.initPostgeneration();
            break;
        default:
            m_processor.initAnalysis();
            break;
    }
    if (!m_processor.valid()) throw std::runtime_error("its transducer is not valid");
}

void LtProc::run(int input_fd, UFILE* output) {
    LibraryInput input(input_fd);
    switch (m_mode.unicode()) {
        case u'b':
            m_processor.bilingual(input.file(), output, m_unmarked ? gm_clean : gm_unknown);
            break;
        case u'g':
            m_processor.generation(input.file(), output, gm_unknown);
            break;
        case u'n':
            m_processor.generation(input.file(), output, gm_clean);
            break;
        case u'p':
            m_processor.postgeneration(input.file(), output);
            break;
        case u'x':
            m_processor.intergeneration(input.file(), output);
            break;
        default:
            m_processor.analysis(input.file(), output);
            break;
    }
}

}  // namespace apertium
