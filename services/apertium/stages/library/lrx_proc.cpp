// SPDX-License-Identifier: MIT
#include "apertium/stages/library/lrx_proc.h"

#include "apertium/stages/library/command_options.h"
#include "apertium/stages/library/library_input.h"

using namespace Qt::StringLiterals;

namespace apertium {

std::unique_ptr<LibraryProgram> LrxProc::from(const QStringList& command) {
    const std::optional<CommandOptions> options = CommandOptions::of(command);
    // -m: the rules' weights, which this version of the library always uses.
    if (!options || !options->only(u"zm"_s) || options->files.size() != 1) return nullptr;
    auto stage = std::make_unique<LrxProc>();
    stage->m_file = options->files.front();
    return stage;
}

QString LrxProc::name() const {
    return u"lrx-proc"_s;
}

void LrxProc::load() {
    FILE* file = open_data_file(m_file);
    m_processor.load(file);
    std::fclose(file);
    m_processor.setNullFlush(true);
    m_processor.init();
}

void LrxProc::run(int input_fd, UFILE* output) {
    LibraryInput input(input_fd);
    m_processor.process(input.file(), output);
}

}  // namespace apertium
