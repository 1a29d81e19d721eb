// SPDX-License-Identifier: MIT
#include "apertium/chain/chain_commands.h"

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

bool moves_only_word_bound_blanks(const QStringList& command) {
    return command.front() == u"apertium-wblank-attach"_s ||
           command.front() == u"apertium-wblank-detach"_s;
}

}  // namespace

ChainCommands commands_of(const ChainPlan& plan) {
    QList<QStringList> pipeline = read_pipeline(plan.mode, plan.generator_flag);
    pipeline.removeIf(moves_only_word_bound_blanks);
    if (!plan.analyser_only) return {pipeline, true};
    const QList<QStringList> analyser = analyser_of(pipeline);
    if (analyser.isEmpty()) return {pipeline, true};
    return {analyser, false};
}

}  // namespace apertium
