// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/mode.h"

#include <QString>
#include <QtGlobal>

namespace apertium {

// What a chain is asked to do: the plan it starts with, and for each text it is given, the
// text's number and what its answer is made into. The chain, the thread that runs it and whoever
// gives it texts all speak of these.

using ChainTextId = quint64;

// What a text's answer is made into.
enum class ChainAnswer {
    translation,  // the text, in the input's exact layout, checked
    stream,       // the last stage's stream, between the text's frames
};

// What the chain is for.
struct ChainPlan {
    Mode mode;
    // The generator's flag ($1 in a mode): "-n" for unknown words unmarked, as apertium -u
    // gives them; "-g" marks them.
    QString generator_flag = QStringLiteral("-n");
    // Only the stages up to the pair's morphological analyser, to read texts with; the whole
    // pipeline when the pair has no analyser of its own (answered() then says so).
    bool analyser_only = false;
};

}  // namespace apertium
