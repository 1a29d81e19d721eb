// SPDX-License-Identifier: MIT
#include "apertium/running/chain_stages.h"

#include "apertium/running/library/library_programs.h"
#include "apertium/running/library_stage.h"
#include "apertium/running/program_stage.h"

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

bool moves_only_word_bound_blanks(const QStringList& command) {
    return command.front() == u"apertium-wblank-attach"_s ||
           command.front() == u"apertium-wblank-detach"_s;
}

}  // namespace

ChainCommands commands_of(const Chain::Plan& plan) {
    QList<QStringList> pipeline = read_pipeline(plan.mode, plan.generator_flag);
    pipeline.removeIf(moves_only_word_bound_blanks);
    if (!plan.analyser_only) return {pipeline, true};
    const QList<QStringList> analyser = analyser_of(pipeline);
    if (analyser.isEmpty()) return {pipeline, true};
    return {analyser, false};
}

std::unique_ptr<Stage> stage_for(const QStringList& command) {
    if (std::unique_ptr<LibraryProgram> program = library_program_for(command))
        return std::make_unique<LibraryStage>(std::move(program));
    return std::make_unique<ProgramStage>(command);
}

}  // namespace apertium
