// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain_mailbox.h"
#include "apertium/chain/chain_plan.h"
#include "apertium/chain/chain_texts.h"
#include "apertium/chain/failure_messages.h"
#include "apertium/chain/stage_slot.h"
#include "apertium/chain/text_in_chain.h"
#include "apertium/supervision/stage_watch.h"

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace apertium {

// Runs one chain on the thread it is given: starts its stages, and moves each text from stage to
// stage, reading each stage's output and writing the next one's input itself. So it knows which
// text every stage holds, and blames a failure on the stage that failed and the text it held: a
// stage that ends, stalls, works past its bound or answers with what is not the text's own.
class Conductor {
public:
    Conductor(ChainPlan plan, const StageWatch::Limits& limits,
              std::shared_ptr<ChainMailbox> mailbox);
    ~Conductor();
    Conductor(const Conductor&) = delete;
    Conductor& operator=(const Conductor&) = delete;

    // Until the chain is told to stop, or has retired.
    void run();

private:
    using TextId = ChainTextId;
    using Clock = StageWatch::Clock;

    void start();
    void take_orders();
    void refill_first_inbox();
    void feed(size_t index);
    bool begin_text(size_t index, TextInChain& text);
    void read_output(size_t index);
    void take_answer(size_t index, QByteArrayView piece, bool ends_text);
    void deliver(size_t index, TextInChain& text, QByteArrayView piece, bool ends_text,
                 const std::vector<qsizetype>& cuts_at, qsizetype cuts_seen);
    void finish_answer(TextInChain& text);
    void wait_for_events();
    void look_at_stages();
    void stage_ended(size_t index);
    void stage_failed(std::optional<size_t> index, const QString& description);
    void fail_with_pending_failure(TextInChain& text);
    void retire_when_done();
    void stop_stage(StageSlot& slot);
    void release_turn(StageSlot& slot);
    void end_held_text(StageSlot& slot);
    void report_bottleneck();
    // Every while, and now as a text is answered.
    void report_cores_kept_busy(bool now = false);
    bool backpressured(size_t index) const;

    ChainPlan m_plan;
    StageWatch::Limits m_limits;
    std::shared_ptr<ChainMailbox> m_mailbox;
    FailureMessages m_messages;
    bool m_whole_pipeline = true;
    std::vector<StageSlot> m_slots;
    ChainTexts m_texts;
    bool m_done = false;
    // After a failure: the chain takes no more texts, and goes once those before are through.
    bool m_retiring = false;
    // A failure no text has been failed with yet: it goes to the next text that comes.
    std::optional<QString> m_pending_failure;
    Clock::time_point m_next_look;
    Clock::time_point m_next_busy_report;
};

}  // namespace apertium
