// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain_plan.h"
#include "apertium/chain/stage_inbox.h"
#include "apertium/chain/text_in_chain.h"
#include "apertium/format/frames.h"
#include "apertium/stages/stage.h"
#include "apertium/supervision/stage_watch.h"
#include "apertium/supervision/stage_whereabouts.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace apertium {

// The chain's two ends around one stage, and what the stage holds.
struct StageSlot {
    QStringList command;
    std::unique_ptr<Stage> stage;
    qsizetype texts_answered = 0;
    int to_stage = -1;
    int from_stage = -1;
    StageInbox inbox;
    std::optional<ChainTextId> held;  // from its first byte in until its NUL comes out
    StageWhereabouts::Key whereabouts = 0;
    bool fed_whole = false;
    bool has_turn = false;
    bool waits_for_turn = false;  // its next text waits for the turn another chain holds
    std::optional<AnswerScan> scan;
    std::optional<StageWatch> watch;
    std::optional<std::chrono::milliseconds> cpu_seen;
    // The processor time it used on the texts it has answered, and its work's clock as it took
    // the one it holds.
    std::chrono::microseconds worked{0};
    std::optional<std::chrono::microseconds> work_at_hold;
    bool moved = false;  // since the last look
    bool stopped = false;

    // Starts the stage for command, a stage of pair, between two pipes of the chain's. Throws
    // StageFailure when it cannot start.
    void start(const QString& pair);
    // Ends the stage and starts it again, as start() does.
    void start_afresh(const QString& pair);
    // The stage begins to take text in: it holds it, watched, until its answer is out.
    void hold(const TextInChain& text, const StageWatch::Limits& limits);
    // Its answer to the text it held is out.
    void let_go();
    // What its watch makes of it since the last look, backpressured when the next stage's inbox
    // is full; only while it holds a text.
    StageWatch::Verdict look(StageWatch::Clock::time_point now, bool backpressured);
    // Ends it for good, with what it holds.
    void stop();
    // The processor time it has used on texts, the one it holds included.
    std::chrono::microseconds work_so_far() const;

    // The program, as messages name it; empty before it starts.
    QString name() const;

private:
    void count_time() const;
};

}  // namespace apertium
