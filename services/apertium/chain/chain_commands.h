// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain_plan.h"

#include <QList>
#include <QStringList>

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
ChainCommands commands_of(const ChainPlan& plan);

}  // namespace apertium
