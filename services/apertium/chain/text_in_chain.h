// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain_plan.h"
#include "apertium/chain/segment.h"
#include "apertium/format/translation_assembly.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

namespace apertium {

// A text in the chain, from its submission until its answer comes out of the last stage.
struct TextInChain {
    ChainTextId id;
    QByteArray utf8;
    std::vector<qsizetype> section_ends;
    ChainAnswer answer;
    size_t sections_given = 0;  // into the first stage's inbox
    bool closed = false;        // its end is in the first stage's inbox
    bool dropped = false;       // nobody waits for its answer
    int passed = -1;            // the last stage whose answer to it is whole
    std::optional<TranslationAssembly> assembly;
    QByteArray stream;
    qint64 done_reported = 0;

    // The cut marks between its sections.
    qsizetype cuts() const;

    // Its next bytes into the first stage: its frame or a cut mark and its next section, and
    // once it is closed, its closing frame and the NUL that ends it.
    Segment next_segment();

    // The next piece of the last stage's answer to it, where in it cut marks ended and how many
    // were seen so far. Gives how far the text has come, when further than told before.
    std::optional<qint64> take_answer(QByteArrayView piece, const std::vector<qsizetype>& cuts_at,
                                      qsizetype cuts_seen);

    // The stream of its answer, taken whole, without its frames.
    QByteArray take_stream();
};

}  // namespace apertium
