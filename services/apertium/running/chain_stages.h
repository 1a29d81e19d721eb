// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/running/chain.h"
#include "apertium/running/stage.h"

#include <QList>
#include <QStringList>
#include <memory>

namespace apertium {

// The programs of a chain, in order.
struct ChainCommands {
    QList<QStringList> commands;
    // The pair's whole pipeline, where only its analyser was asked for and it has none.
    bool whole_pipeline = false;
};

// The pair's pipeline as Apertium's own command runs it, in null-flush form, less the programs
// that only move word-bound blanks ("[[…]]"), which the txt stream never holds. Throws
// TranslationFailure when the mode file cannot be read or holds more than a pipeline of programs.
ChainCommands commands_of(const Chain::Plan& plan);

// The stage that runs command: through Apertium's own library where the program has one and the
// command names it as a mode does (no path), else as the program itself.
std::unique_ptr<Stage> stage_for(const QStringList& command);

}  // namespace apertium
