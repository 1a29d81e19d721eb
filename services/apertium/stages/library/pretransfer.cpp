// SPDX-License-Identifier: MIT
#include "apertium/stages/library/pretransfer.h"

#include "apertium/stages/library/command_options.h"
#include "apertium/stages/library/library_input.h"

#include <apertium/pretransfer.h>

using namespace Qt::StringLiterals;

namespace apertium {

std::unique_ptr<LibraryProgram> Pretransfer::from(const QStringList& command) {
    const std::optional<CommandOptions> options = CommandOptions::of(command);
    if (!options || !options->only(u"zen"_s) || !options->files.isEmpty()) return nullptr;
    auto stage = std::make_unique<Pretransfer>();
    stage->m_compound_separation = options->has(u'e');
    stage->m_surface_forms = options->has(u'n');
    return stage;
}

QString Pretransfer::name() const {
    return u"apertium-pretransfer"_s;
}

void Pretransfer::run(int input_fd, UFILE* output) {
    LibraryInput input(input_fd);
    processStream(input.file(), output, true, m_surface_forms, m_compound_separation);
}

}  // namespace apertium
