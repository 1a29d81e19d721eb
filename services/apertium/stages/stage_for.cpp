// SPDX-License-Identifier: MIT
#include "apertium/stages/stage_for.h"

#include "apertium/stages/library/library_programs.h"
#include "apertium/stages/library_stage.h"
#include "apertium/stages/program_stage.h"

namespace apertium {

std::unique_ptr<Stage> stage_for(const QStringList& command) {
    if (std::unique_ptr<LibraryProgram> program = library_program_for(command))
        return std::make_unique<LibraryStage>(std::move(program));
    return std::make_unique<ProgramStage>(command);
}

}  // namespace apertium
