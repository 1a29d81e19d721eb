// SPDX-License-Identifier: MIT
#include "apertium/chain/conductor.h"

#include "apertium/chain/chain_commands.h"
#include "apertium/supervision/stage_times.h"
#include "apertium/supervision/stage_turns.h"
#include "failure.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <thread>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace apertium {

namespace {

// How much of a stage's input waits in the chain before the chain stops reading the stage before
// it: enough that no stage waits for the chain, little enough that a long text is never held
// whole between two stages.
constexpr qsizetype inbox_limit = 1024 * 1024;
// How much of a text's stream waits for the first stage: a section or two.
constexpr qsizetype first_inbox_low = 128 * 1024;
constexpr qsizetype read_size = 64 * 1024;
// How much work its stages must have done before the chain says how many cores they keep busy,
// and how often it says it again.
constexpr microseconds work_to_judge_by{5000};
constexpr milliseconds busy_report_every{100};

milliseconds this_threads_cpu() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return duration_cast<milliseconds>(std::chrono::seconds(used.tv_sec) +
                                       nanoseconds(used.tv_nsec));
}

}  // namespace

Conductor::Conductor(ChainPlan plan, const StageWatch::Limits& limits,
                     std::shared_ptr<ChainMailbox> mailbox)
    : m_plan(std::move(plan)),
      m_limits(limits),
      m_mailbox(std::move(mailbox)),
      m_messages(m_plan.mode.name) {}

Conductor::~Conductor() {
    for (StageSlot& slot : m_slots) stop_stage(slot);
    StageTurns::shared().forget(this, m_mailbox->wake_fd());
    StageTimes::shared().add(u"chain"_s, this_threads_cpu());
}

void Conductor::run() {
    // A stage that goes while the chain writes to it is an answer to read, not a signal that
    // ends the program.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

    start();
    m_next_look = Clock::now() + m_limits.look_every;
    while (!m_done) {
        take_orders();
        if (m_done) break;
        refill_first_inbox();
        for (size_t i = 0; i < m_slots.size(); ++i) feed(i);
        report_bottleneck();
        report_cores_kept_busy();
        retire_when_done();
        if (m_done) break;
        wait_for_events();
        for (size_t i = 0; i < m_slots.size() && !m_done; ++i) {
            StageSlot& slot = m_slots[i];
            if (slot.stopped) continue;
            slot.stage->take_events();
            read_output(i);
        }
        if (Clock::now() >= m_next_look) {
            look_at_stages();
            m_next_look = Clock::now() + m_limits.look_every;
        }
    }
}

void Conductor::start() {
    ChainCommands commands;
    try {
        commands = commands_of(m_plan);
    } catch (const TranslationFailure& failure) {
        stage_failed(std::nullopt, failure.description());
        return;
    }
    m_whole_pipeline = commands.whole_pipeline;
    m_slots.resize(static_cast<size_t>(commands.commands.size()));
    for (qsizetype i = 0; i < commands.commands.size(); ++i) {
        StageSlot& slot = m_slots[static_cast<size_t>(i)];
        slot.command = commands.commands[i];
        try {
            slot.start(m_plan.mode.name);
        } catch (const StageFailure& failure) {
            stage_failed(static_cast<size_t>(i), m_messages.could_not_start(slot, failure));
            return;
        }
    }
}

void Conductor::take_orders() {
    for (ChainMailbox::Order& order : m_mailbox->take_orders()) {
        if (auto* submit = std::get_if<ChainMailbox::Submit>(&order)) {
            TextInChain& text = m_texts.add();
            text.id = submit->id;
            text.utf8 = std::move(submit->utf8);
            text.section_ends = std::move(submit->section_ends);
            text.answer = submit->answer;
            if (text.answer == ChainAnswer::translation)
                text.assembly.emplace(text.utf8, m_plan.mode.name);
            if (m_retiring) {
                if (m_pending_failure) {
                    fail_with_pending_failure(text);
                } else {
                    const TextId id = text.id;
                    m_texts.forget(id);
                    m_mailbox->tell([id](ChainNews& chain) { chain.handed_back_news({id}); });
                }
            }
        } else if (const auto* drop = std::get_if<ChainMailbox::Drop>(&order)) {
            if (TextInChain* dropped = m_texts.find(drop->id)) dropped->dropped = true;
        } else {
            m_done = true;
        }
    }
}

void Conductor::refill_first_inbox() {
    if (m_slots.empty() || m_slots.front().stopped) return;
    m_texts.fill(m_slots.front().inbox, first_inbox_low);
}

bool Conductor::begin_text(size_t index, TextInChain& text) {
    StageSlot& slot = m_slots[index];
    if (slot.texts_answered > 0 && slot.stage->fresh_for_each_text()) {
        // A program that learns from what it reads is started afresh for each text.
        try {
            slot.start_afresh(m_plan.mode.name);
        } catch (const StageFailure& failure) {
            stage_failed(index, m_messages.could_not_start(slot, failure));
            return false;
        }
    }
    if (slot.stage->shares_process_state() && !slot.has_turn) {
        slot.waits_for_turn = !StageTurns::shared().take(this, m_mailbox->wake_fd());
        if (slot.waits_for_turn) return false;  // the turn's end wakes the chain
        slot.has_turn = true;
    }
    slot.hold(text, m_limits);
    return true;
}

void Conductor::feed(size_t index) {
    StageSlot& slot = m_slots[index];
    while (!slot.stopped && !slot.inbox.empty()) {
        const Segment& segment = slot.inbox.front();
        TextInChain* owner = m_texts.find(segment.text);
        if (!owner && slot.held != segment.text) {
            // Its text has left the chain (failed or handed back) before it reached this stage.
            slot.inbox.drop_front();
            continue;
        }
        if (!slot.held) {
            if (!begin_text(index, *owner)) return;  // its turn comes when another ends
        } else if (*slot.held != segment.text) {
            return;  // it goes in once the stage has answered the text it holds
        }
        const QByteArrayView rest = slot.inbox.unwritten();
        const ssize_t written =
            ::write(slot.to_stage, rest.data(), static_cast<size_t>(rest.size()));
        if (written < 0) {
            if (errno == EINTR) continue;
            // EAGAIN: its pipe is full, and the chain waits until it is not; EPIPE: it went,
            // which its output's end tells.
            return;
        }
        slot.moved = slot.moved || written > 0;
        slot.inbox.written(written);
        if (!slot.inbox.front_all_written()) continue;
        if (segment.ends_text) slot.fed_whole = true;
        slot.inbox.drop_front();
    }
}

bool Conductor::backpressured(size_t index) const {
    return index + 1 < m_slots.size() && m_slots[index + 1].inbox.bytes() >= inbox_limit;
}

void Conductor::read_output(size_t index) {
    char buffer[read_size];
    for (int reads = 0; reads < 16; ++reads) {
        StageSlot& slot = m_slots[index];
        if (slot.stopped || m_done || backpressured(index)) return;
        const ssize_t got = ::read(slot.from_stage, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return;  // nothing more now
        }
        if (got == 0) {
            stage_ended(index);
            return;
        }
        slot.moved = true;
        QByteArrayView output(buffer, got);
        while (!output.isEmpty() && !m_slots[index].stopped) {
            const qsizetype nul = output.indexOf('\0');
            const QByteArrayView piece = nul < 0 ? output : output.first(nul);
            take_answer(index, piece, nul >= 0);
            output = nul < 0 ? QByteArrayView() : output.sliced(nul + 1);
        }
    }
}

void Conductor::take_answer(size_t index, QByteArrayView piece, bool ends_text) {
    StageSlot& slot = m_slots[index];
    if (!slot.held) {
        // Output with no text in the stage: it wrote on its own.
        stage_failed(index, m_messages.answered_unasked(slot));
        return;
    }
    TextInChain* owner = m_texts.find(*slot.held);
    const auto not_its_own = [&] { stage_failed(index, m_messages.not_its_own(slot)); };
    // A stage that holds a text has a scan of its answer from the text's first byte.
    if (!slot.scan) return not_its_own();
    AnswerScan& scan = *slot.scan;
    const std::vector<qsizetype> cuts_at = scan.take(piece);
    // A text dropped on its way ends early, without the rest of its cut marks.
    const bool whole_and_sound =
        !ends_text || scan.sound_when_whole() ||
        (owner && owner->dropped && scan.sound_so_far() && scan.frames_seen() == 2);
    if (!scan.sound_so_far() || !whole_and_sound) return not_its_own();
    const qsizetype cuts_seen = scan.cuts_seen();
    if (ends_text) {
        end_held_text(slot);
        ++slot.texts_answered;
    }
    if (!owner) return;  // it has left the chain: what is left of it goes nowhere
    if (ends_text) owner->passed = static_cast<int>(index);
    deliver(index, *owner, piece, ends_text, cuts_at, cuts_seen);
}

void Conductor::end_held_text(StageSlot& slot) {
    slot.let_go();
    release_turn(slot);
}

void Conductor::deliver(size_t index, TextInChain& text, QByteArrayView piece, bool ends_text,
                        const std::vector<qsizetype>& cuts_at, qsizetype cuts_seen) {
    if (index + 1 < m_slots.size()) {
        StageSlot& next = m_slots[index + 1];
        if (next.stopped) return;
        QByteArray bytes = piece.toByteArray();
        if (ends_text) bytes += '\0';
        next.inbox.add(text.id, std::move(bytes), ends_text);
        return;
    }
    if (text.dropped) {
        if (ends_text) m_texts.forget(text.id);
        return;
    }
    if (const std::optional<qint64> done = text.take_answer(piece, cuts_at, cuts_seen)) {
        const TextId id = text.id;
        m_mailbox->tell([id, done = *done](ChainNews& chain) { chain.progress_news(id, done); });
    }
    if (ends_text) finish_answer(text);
}

void Conductor::finish_answer(TextInChain& text) {
    const TextId id = text.id;
    report_cores_kept_busy(true);
    if (text.answer == ChainAnswer::stream) {
        QByteArray stream = text.take_stream();
        const bool whole = m_whole_pipeline;
        m_texts.forget(id);
        m_mailbox->tell([id, stream = std::move(stream), whole](ChainNews& chain) {
            chain.answered_news(id, stream, whole);
        });
        return;
    }
    // A text to be translated has its assembly from the start.
    TranslationAssembly::Outcome outcome =
        text.assembly ? text.assembly->finish()
                      : TranslationAssembly::Outcome{std::nullopt, m_messages.lost_a_text()};
    if (outcome.translation) {
        m_texts.forget(id);
        m_mailbox->tell([id, translation = std::move(*outcome.translation)](ChainNews& chain) {
            chain.translated_news(id, translation);
        });
        return;
    }
    // Its own answer, yet no translation of it: which stage went wrong cannot be told, so none
    // of them is trusted with the texts behind it.
    m_retiring = true;
    m_mailbox->tell([](ChainNews& chain) { chain.retiring_news(); });
    const std::vector<TextId> behind = m_texts.waited_for_after(id);
    const QString failure = outcome.failure;
    m_mailbox->tell([id, failure](ChainNews& chain) { chain.failed_news(id, failure); });
    if (!behind.empty())
        m_mailbox->tell([behind](ChainNews& chain) { chain.handed_back_news(behind); });
    m_texts.clear();
    for (StageSlot& slot : m_slots) stop_stage(slot);
}

void Conductor::wait_for_events() {
    std::vector<pollfd> fds;
    fds.push_back({m_mailbox->wake_fd(), POLLIN, 0});
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const StageSlot& slot = m_slots[i];
        if (slot.stopped) continue;
        // A stage that can take what waits for it, when its input has room; one waiting for the
        // turn is woken through the mailbox.
        if (!slot.inbox.empty() && !slot.waits_for_turn &&
            (!slot.held || *slot.held == slot.inbox.front().text))
            fds.push_back({slot.to_stage, POLLOUT, 0});
        if (!backpressured(i)) fds.push_back({slot.from_stage, POLLIN, 0});
        if (slot.stage->event_fd() >= 0) fds.push_back({slot.stage->event_fd(), POLLIN, 0});
    }
    const auto until_look = duration_cast<milliseconds>(m_next_look - Clock::now());
    const int timeout = static_cast<int>(std::clamp<qint64>(until_look.count(), 0, 60'000));
    ::poll(fds.data(), fds.size(), timeout);
}

void Conductor::look_at_stages() {
    const auto now = Clock::now();
    for (size_t i = 0; i < m_slots.size(); ++i) {
        StageSlot& slot = m_slots[i];
        if (slot.stopped || !slot.held || !slot.watch) continue;
        if (!m_texts.find(*slot.held)) continue;  // left the chain: nobody waits for it
        const StageWatch& watch = *slot.watch;
        switch (slot.look(now, backpressured(i))) {
            case StageWatch::Verdict::working:
                break;
            case StageWatch::Verdict::stalled:
                stage_failed(i, m_messages.stalled(slot, watch.stall_time()));
                return;
            case StageWatch::Verdict::over_cpu:
                stage_failed(i, m_messages.over_cpu(slot, watch.cpu_used()));
                return;
        }
    }
}

void Conductor::stage_ended(size_t index) {
    StageSlot& slot = m_slots[index];
    // Its output ends as it goes; the system tells how a moment later.
    std::optional<QString> how = slot.stage->ended();
    for (int tries = 0; !how && tries < 100; ++tries) {
        std::this_thread::sleep_for(10ms);
        how = slot.stage->ended();
    }
    slot.stage->take_events();
    stage_failed(index, m_messages.ended(slot, how));
}

void Conductor::stage_failed(std::optional<size_t> index, const QString& description) {
    m_retiring = true;
    m_mailbox->tell([](ChainNews& chain) { chain.retiring_news(); });
    // The text it held, or else the next that would have gone into it.
    const TextInChain* victim = nullptr;
    if (index) {
        if (const std::optional<TextId>& held = m_slots[*index].held) victim = m_texts.find(*held);
    }
    if (!victim) victim = m_texts.first_not_past(index);
    // It and every stage before it stop: what they hold will go through another chain.
    const size_t last_stopped = index ? *index : m_slots.size() - 1;
    for (size_t i = 0; i < m_slots.size() && i <= last_stopped; ++i) stop_stage(m_slots[i]);
    if (!victim) {
        m_pending_failure = description;
        return;
    }
    const std::vector<TextId> behind = m_texts.waited_for_after(victim->id);
    const TextId failed = victim->id;
    const bool told = !victim->dropped;  // a text nobody waits for fails unseen
    // The texts from the victim on leave the chain; those before it go on through the stages
    // after the one that failed.
    m_texts.remove_from(failed);
    if (told) {
        m_mailbox->tell(
            [failed, description](ChainNews& chain) { chain.failed_news(failed, description); });
    }
    if (!behind.empty())
        m_mailbox->tell([behind](ChainNews& chain) { chain.handed_back_news(behind); });
}

void Conductor::fail_with_pending_failure(TextInChain& text) {
    const TextId id = text.id;
    const QString description =
        std::exchange(m_pending_failure, std::nullopt).value_or(m_messages.stopped_working());
    m_texts.forget(id);
    m_mailbox->tell([id, description](ChainNews& chain) { chain.failed_news(id, description); });
}

void Conductor::retire_when_done() {
    if (!m_retiring || m_pending_failure || !m_texts.empty()) return;
    m_done = true;
    m_mailbox->tell([](ChainNews& chain) { chain.retired_news(); });
}

void Conductor::stop_stage(StageSlot& slot) {
    if (slot.stopped) return;
    release_turn(slot);
    slot.stop();
}

void Conductor::release_turn(StageSlot& slot) {
    if (!slot.has_turn) return;
    slot.has_turn = false;
    const bool others_hold_it = std::any_of(m_slots.begin(), m_slots.end(),
                                            [](const StageSlot& each) { return each.has_turn; });
    if (!others_hold_it) StageTurns::shared().give_back(this);
}

void Conductor::report_bottleneck() {
    bool bottlenecked = false;
    for (size_t i = 1; i < m_slots.size() && !bottlenecked; ++i) {
        const StageSlot& slot = m_slots[i];
        for (const Segment& segment : slot.inbox.segments()) {
            if (!slot.held || segment.text != *slot.held) {
                bottlenecked = true;
                break;
            }
        }
    }
    m_mailbox->bottlenecked.store(bottlenecked, std::memory_order_relaxed);
}

// The chain's stages work side by side, each on its own text, so a chain can keep busy at most as
// many cores as its stages' work all told is times its busiest stage's: a pair whose work is
// spread over many stages needs fewer chains to keep every core busy.
void Conductor::report_cores_kept_busy(bool now) {
    const auto time = Clock::now();
    if (!now && time < m_next_busy_report) return;
    m_next_busy_report = time + busy_report_every;
    microseconds all{0};
    qint64 busiest = 0;  // microseconds
    for (const StageSlot& slot : m_slots) {
        if (slot.stopped) continue;
        const microseconds worked = slot.work_so_far();
        all += worked;
        busiest = std::max<qint64>(busiest, worked.count());
    }
    if (all < work_to_judge_by || busiest <= 0) return;
    const auto milli = static_cast<int>(all.count() * 1000 / busiest);
    m_mailbox->cores_kept_busy_milli.store(milli, std::memory_order_relaxed);
}

}  // namespace apertium
