// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain_mailbox.h"
#include "apertium/chain/chain_news.h"
#include "apertium/chain/chain_plan.h"
#include "apertium/format/frames.h"
#include "apertium/format/translation_assembly.h"
#include "apertium/stages/stage.h"
#include "apertium/supervision/stage_watch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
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

    // Bytes of one text on their way into a stage.
    struct Segment {
        TextId text;
        QByteArray bytes;
        bool ends_text;  // its last bytes, the NUL that ends it among them
    };

    // A text in the chain, from its submission until its answer comes out of the last stage.
    struct Text {
        TextId id;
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
    };

    // The chain's two ends around one stage, and what the stage holds.
    struct Slot {
        QStringList command;
        std::unique_ptr<Stage> stage;
        qsizetype texts_answered = 0;
        int to_stage = -1;
        int from_stage = -1;
        std::deque<Segment> inbox;
        qsizetype inbox_bytes = 0;
        qsizetype front_written = 0;
        std::optional<TextId> held;  // from its first byte in until its NUL comes out
        StageWhereabouts::Key whereabouts = 0;
        bool fed_whole = false;
        bool has_turn = false;
        bool waits_for_turn = false;  // its next text waits for the turn another chain holds
        std::optional<AnswerScan> scan;
        std::optional<StageWatch> watch;
        std::optional<std::chrono::milliseconds> cpu_seen;
        bool moved = false;  // since the last look
        bool stopped = false;
    };

    void start();
    void start_stage(Slot& slot, const QStringList& command);
    QString start_failure(const Slot& slot, const StageFailure& failure) const;
    void take_orders();
    void refill_first_inbox();
    void feed(size_t index);
    bool begin_text(size_t index, Text& text);
    void read_output(size_t index);
    void take_answer(size_t index, QByteArrayView piece, bool ends_text);
    void deliver(size_t index, Text& text, QByteArrayView piece, bool ends_text,
                 const std::vector<qsizetype>& cuts_at, qsizetype cuts_seen);
    void finish_answer(Text& text);
    void wait_for_events();
    void look_at_stages();
    void stage_ended(size_t index);
    void stage_failed(std::optional<size_t> index, const QString& description);
    void fail_with_pending_failure(Text& text);
    void retire_when_done();
    void stop_stage(Slot& slot);
    void release_turn(Slot& slot);
    void end_held_text(Slot& slot);
    void report_bottleneck();
    bool backpressured(size_t index) const;

    Text* text(TextId id);
    void forget_text(TextId id);
    QString said_by(const Slot& slot) const;
    QString stage_name(const Slot& slot) const;

    ChainPlan m_plan;
    StageWatch::Limits m_limits;
    std::shared_ptr<ChainMailbox> m_mailbox;
    bool m_whole_pipeline = true;
    std::vector<Slot> m_slots;
    std::deque<Text> m_texts;  // in the order they go through
    bool m_stopping = false;
    bool m_done = false;
    // After a failure: the chain takes no more texts, and goes once those before are through.
    bool m_retiring = false;
    // A failure no text has been failed with yet: it goes to the next text that comes.
    std::optional<QString> m_pending_failure;
    Clock::time_point m_next_look;
};

}  // namespace apertium
