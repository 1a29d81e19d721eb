// SPDX-License-Identifier: MIT
#include "apertium/chain/conductor.h"

#include "apertium/chain/chain_commands.h"
#include "apertium/format/txt_format.h"
#include "apertium/stages/stage_for.h"
#include "apertium/supervision/stage_times.h"
#include "apertium/supervision/stage_turns.h"
#include "failure.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <QFileInfo>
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
// Pieces of one text are joined into segments of up to this size on their way into a stage.
constexpr qsizetype segment_size = 256 * 1024;

QString seconds_rounded_up(milliseconds duration) {
    return QString::number((duration.count() + 999) / 1000);
}

// The end of a message, with what a stage last said when it said anything.
QString sentence_end(const QString& said) {
    return said.isEmpty() ? u"."_s : u"; "_s + said;
}

void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

milliseconds this_threads_cpu() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return duration_cast<milliseconds>(std::chrono::seconds(used.tv_sec) +
                                       nanoseconds(used.tv_nsec));
}

// What a stage used, as it stops.
void count_time_of(const Stage& stage, const QStringList& command) {
    if (const std::optional<milliseconds> cpu = stage.activity().cpu_time)
        StageTimes::shared().add(StageTimes::label_of(command), *cpu);
}

}  // namespace

Conductor::Conductor(ChainPlan plan, const StageWatch::Limits& limits,
                     std::shared_ptr<ChainMailbox> mailbox)
    : m_plan(std::move(plan)), m_limits(limits), m_mailbox(std::move(mailbox)) {}

Conductor::~Conductor() {
    for (Slot& slot : m_slots) stop_stage(slot);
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
        retire_when_done();
        if (m_done) break;
        wait_for_events();
        for (size_t i = 0; i < m_slots.size() && !m_done; ++i) {
            Slot& slot = m_slots[i];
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
        Slot& slot = m_slots[static_cast<size_t>(i)];
        slot.command = commands.commands[i];
        try {
            start_stage(slot, slot.command);
        } catch (const StageFailure& failure) {
            stage_failed(static_cast<size_t>(i), start_failure(slot, failure));
            return;
        }
    }
}

QString Conductor::start_failure(const Slot& slot, const StageFailure& failure) const {
    return u"Could not start %1 of the %2 pipeline: %3. Reinstall the pair's package, or check "
           "that Apertium is installed."_s.arg(QFileInfo(slot.command.front()).fileName(),
                                               m_plan.mode.name, failure.description());
}

void Conductor::start_stage(Slot& slot, const QStringList& command) {
    slot.stage = stage_for(command);
    StageWhereabouts::leave(slot.whereabouts);
    slot.whereabouts = StageWhereabouts::enter(m_plan.mode.name, slot.stage->name());
    slot.stage->report_loading_as(slot.whereabouts);
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0) throw StageFailure(u"no pipe could be made"_s);
    if (pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        throw StageFailure(u"no pipe could be made"_s);
    }
    slot.to_stage = input[1];
    slot.from_stage = output[0];
    set_nonblocking(slot.to_stage);
    set_nonblocking(slot.from_stage);
    slot.stage->start(input[0], output[1]);
}

void Conductor::take_orders() {
    for (ChainMailbox::Order& order : m_mailbox->take_orders()) {
        if (auto* submit = std::get_if<ChainMailbox::Submit>(&order)) {
            Text& text = m_texts.emplace_back();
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
                    forget_text(id);
                    m_mailbox->tell([id](ChainNews& chain) { chain.handed_back_news({id}); });
                }
            }
        } else if (const auto* drop = std::get_if<ChainMailbox::Drop>(&order)) {
            if (Text* dropped = text(drop->id)) dropped->dropped = true;
        } else {
            m_done = true;
        }
    }
}

void Conductor::refill_first_inbox() {
    if (m_slots.empty() || m_slots.front().stopped) return;
    Slot& first = m_slots.front();
    for (auto each = m_texts.begin();
         each != m_texts.end() && first.inbox_bytes < first_inbox_low;) {
        Text& text = *each;
        if (text.closed) {
            ++each;
            continue;
        }
        if (text.dropped && text.sections_given == 0) {
            // Never in any stage: it is simply gone.
            each = m_texts.erase(each);
            continue;
        }
        Segment segment{text.id, {}, false};
        const size_t sections = text.section_ends.size();
        if (text.dropped) {
            // Ended where its sections were cut, so that no stage is left holding half a token.
            text.closed = true;
        } else {
            if (text.sections_given == 0)
                segment.bytes += frame(text.id);
            else
                segment.bytes += cut_mark(static_cast<qsizetype>(text.sections_given));
            if (sections > 0) {
                const qsizetype begin =
                    text.sections_given == 0 ? 0 : text.section_ends[text.sections_given - 1];
                const qsizetype end = text.section_ends[text.sections_given];
                const bool last = text.sections_given + 1 == sections;
                segment.bytes +=
                    deformat_text(QByteArrayView(text.utf8).sliced(begin, end - begin), last);
            }
            ++text.sections_given;
            text.closed = text.sections_given >= sections;
        }
        if (text.closed) {
            segment.bytes += frame(text.id);
            segment.bytes += '\0';
            segment.ends_text = true;
        }
        first.inbox_bytes += segment.bytes.size();
        first.inbox.push_back(std::move(segment));
    }
}

bool Conductor::begin_text(size_t index, Text& text) {
    Slot& slot = m_slots[index];
    if (slot.texts_answered > 0 && slot.stage->fresh_for_each_text()) {
        // A program that learns from what it reads is started afresh for each text.
        close_fd(slot.to_stage);
        close_fd(slot.from_stage);
        count_time_of(*slot.stage, slot.command);
        slot.stage->stop();
        try {
            start_stage(slot, slot.command);
        } catch (const StageFailure& failure) {
            stage_failed(index, start_failure(slot, failure));
            return false;
        }
    }
    if (slot.stage->shares_process_state() && !slot.has_turn) {
        slot.waits_for_turn = !StageTurns::shared().take(this, m_mailbox->wake_fd());
        if (slot.waits_for_turn) return false;  // the turn's end wakes the chain
        slot.has_turn = true;
    }
    slot.stage->before_text();
    slot.held = text.id;
    StageWhereabouts::holding(slot.whereabouts, true);
    slot.fed_whole = false;
    const qsizetype cuts = std::max<qsizetype>(0, std::ssize(text.section_ends) - 1);
    slot.scan.emplace(text.id, cuts);
    slot.watch.emplace(m_limits, text.utf8.size(), Clock::now());
    slot.cpu_seen = slot.stage->activity().cpu_time;
    return true;
}

void Conductor::feed(size_t index) {
    Slot& slot = m_slots[index];
    while (!slot.stopped && !slot.inbox.empty()) {
        const Segment& segment = slot.inbox.front();
        Text* owner = text(segment.text);
        if (!owner && slot.held != segment.text) {
            // Its text has left the chain (failed or handed back) before it reached this stage.
            slot.inbox_bytes -= segment.bytes.size() - slot.front_written;
            slot.front_written = 0;
            slot.inbox.pop_front();
            continue;
        }
        if (!slot.held) {
            if (!begin_text(index, *owner)) return;  // its turn comes when another ends
        } else if (*slot.held != segment.text) {
            return;  // it goes in once the stage has answered the text it holds
        }
        const QByteArrayView rest = QByteArrayView(segment.bytes).sliced(slot.front_written);
        const ssize_t written =
            ::write(slot.to_stage, rest.data(), static_cast<size_t>(rest.size()));
        if (written < 0) {
            if (errno == EINTR) continue;
            // EAGAIN: its pipe is full, and the chain waits until it is not; EPIPE: it went,
            // which its output's end tells.
            return;
        }
        slot.moved = slot.moved || written > 0;
        slot.front_written += written;
        slot.inbox_bytes -= written;
        if (slot.front_written < segment.bytes.size()) continue;
        if (segment.ends_text) slot.fed_whole = true;
        slot.front_written = 0;
        slot.inbox.pop_front();
    }
}

bool Conductor::backpressured(size_t index) const {
    return index + 1 < m_slots.size() && m_slots[index + 1].inbox_bytes >= inbox_limit;
}

void Conductor::read_output(size_t index) {
    char buffer[read_size];
    for (int reads = 0; reads < 16; ++reads) {
        Slot& slot = m_slots[index];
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
    Slot& slot = m_slots[index];
    if (!slot.held) {
        // Output with no text in the stage: it wrote on its own.
        stage_failed(index,
                     u"%1 of the %2 pipeline gave an answer to a text it was not given, "
                     "so it went wrong%3"_s.arg(stage_name(slot), m_plan.mode.name,
                                                sentence_end(said_by(slot))));
        return;
    }
    Text* owner = text(*slot.held);
    const auto not_its_own = [&] {
        stage_failed(index,
                     u"%1 of the %2 pipeline gave an answer that is not its text's own, "
                     "so it went wrong%3"_s.arg(stage_name(slot), m_plan.mode.name,
                                                sentence_end(said_by(slot))));
    };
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

void Conductor::end_held_text(Slot& slot) {
    slot.held.reset();
    StageWhereabouts::holding(slot.whereabouts, false);
    slot.fed_whole = false;
    slot.scan.reset();
    slot.watch.reset();
    release_turn(slot);
}

void Conductor::deliver(size_t index, Text& text, QByteArrayView piece, bool ends_text,
                        const std::vector<qsizetype>& cuts_at, qsizetype cuts_seen) {
    if (index + 1 < m_slots.size()) {
        Slot& next = m_slots[index + 1];
        if (next.stopped) return;
        QByteArray bytes = piece.toByteArray();
        if (ends_text) bytes += '\0';
        next.inbox_bytes += bytes.size();
        // Pieces of one text run together, so that the next stage gets few, large writes; a
        // piece being written is not added to, so that what is written can go.
        if (!next.inbox.empty() && next.inbox.back().text == text.id &&
            !next.inbox.back().ends_text && next.inbox.back().bytes.size() < segment_size &&
            (next.inbox.size() > 1 || next.front_written == 0)) {
            next.inbox.back().bytes += bytes;
            next.inbox.back().ends_text = ends_text;
        } else {
            next.inbox.push_back({text.id, std::move(bytes), ends_text});
        }
        return;
    }
    if (text.dropped) {
        if (ends_text) forget_text(text.id);
        return;
    }
    if (text.assembly)
        text.assembly->take(piece, cuts_at);
    else
        text.stream += piece;
    if (!cuts_at.empty() && text.answer == ChainAnswer::translation) {
        // How far it has come: as many sections as marks are out.
        if (cuts_seen > 0 && static_cast<size_t>(cuts_seen) <= text.section_ends.size()) {
            const qint64 done = text.section_ends[static_cast<size_t>(cuts_seen) - 1];
            if (done > text.done_reported) {
                text.done_reported = done;
                const TextId id = text.id;
                m_mailbox->tell([id, done](ChainNews& chain) { chain.progress_news(id, done); });
            }
        }
    }
    if (ends_text) finish_answer(text);
}

void Conductor::finish_answer(Text& text) {
    const TextId id = text.id;
    if (text.answer == ChainAnswer::stream) {
        // Without its frames, which the scan checked: its first and last superblanks.
        QByteArray stream = std::move(text.stream);
        const qsizetype first_end = stream.indexOf(']');
        const qsizetype last_start = stream.lastIndexOf('[');
        stream = first_end >= 0 && last_start > first_end
                     ? stream.sliced(first_end + 1, last_start - first_end - 1)
                     : QByteArray();
        const bool whole = m_whole_pipeline;
        forget_text(id);
        m_mailbox->tell([id, stream = std::move(stream), whole](ChainNews& chain) {
            chain.answered_news(id, stream, whole);
        });
        return;
    }
    // A text to be translated has its assembly from the start.
    TranslationAssembly::Outcome outcome =
        text.assembly ? text.assembly->finish()
                      : TranslationAssembly::Outcome{
                            std::nullopt, u"The %1 pipeline lost a text."_s.arg(m_plan.mode.name)};
    if (outcome.translation) {
        forget_text(id);
        m_mailbox->tell([id, translation = std::move(*outcome.translation)](ChainNews& chain) {
            chain.translated_news(id, translation);
        });
        return;
    }
    // Its own answer, yet no translation of it: which stage went wrong cannot be told, so none
    // of them is trusted with the texts behind it.
    m_retiring = true;
    m_mailbox->tell([](ChainNews& chain) { chain.retiring_news(); });
    std::vector<TextId> behind;
    bool after = false;
    for (const Text& each : m_texts) {
        if (after && !each.dropped) behind.push_back(each.id);
        after = after || each.id == id;
    }
    const QString failure = outcome.failure;
    m_mailbox->tell([id, failure](ChainNews& chain) { chain.failed_news(id, failure); });
    if (!behind.empty())
        m_mailbox->tell([behind](ChainNews& chain) { chain.handed_back_news(behind); });
    m_texts.clear();
    for (Slot& slot : m_slots) stop_stage(slot);
}

void Conductor::wait_for_events() {
    std::vector<pollfd> fds;
    fds.push_back({m_mailbox->wake_fd(), POLLIN, 0});
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& slot = m_slots[i];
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
        Slot& slot = m_slots[i];
        if (slot.stopped || !slot.held || !slot.watch) continue;
        const Text* held = text(*slot.held);
        if (!held) continue;  // left the chain: nobody waits for it
        const StageActivity activity = slot.stage->activity();
        std::optional<milliseconds> cpu_used;
        if (activity.cpu_time && slot.cpu_seen)
            cpu_used = std::max(milliseconds::zero(), *activity.cpu_time - *slot.cpu_seen);
        if (activity.cpu_time) slot.cpu_seen = activity.cpu_time;
        const bool more_to_come =
            !slot.fed_whole && (slot.inbox.empty() || slot.inbox.front().text != *slot.held);
        const StageWatch::Look look{cpu_used, activity.runnable, activity.waiting_for_disk,
                                    slot.moved, more_to_come || backpressured(i)};
        slot.moved = false;
        switch (slot.watch->look(now, look)) {
            case StageWatch::Verdict::working:
                break;
            case StageWatch::Verdict::stalled:
                stage_failed(
                    i,
                    u"%1 of the %2 pipeline stopped working: it held a text for %3 "
                    "seconds without doing anything%4"_s.arg(
                        stage_name(slot), m_plan.mode.name,
                        seconds_rounded_up(slot.watch->stall_time()), sentence_end(said_by(slot))));
                return;
            case StageWatch::Verdict::over_cpu:
                stage_failed(i,
                             u"%1 of the %2 pipeline used %3 seconds of processor time on a text "
                             "without giving an answer, far more than any language pair needs, "
                             "so it went wrong%4"_s.arg(stage_name(slot), m_plan.mode.name,
                                                        seconds_rounded_up(slot.watch->cpu_used()),
                                                        sentence_end(said_by(slot))));
                return;
        }
    }
}

void Conductor::stage_ended(size_t index) {
    Slot& slot = m_slots[index];
    // Its output ends as it goes; the system tells how a moment later.
    std::optional<QString> how = slot.stage->ended();
    for (int tries = 0; !how && tries < 100; ++tries) {
        std::this_thread::sleep_for(10ms);
        how = slot.stage->ended();
    }
    slot.stage->take_events();
    stage_failed(index, u"%1 of the %2 pipeline %3%4"_s.arg(
                            stage_name(slot), m_plan.mode.name,
                            how.value_or(u"stopped working: it closed its output, yet goes on "
                                         "running"_s),
                            sentence_end(said_by(slot))));
}

void Conductor::stage_failed(std::optional<size_t> index, const QString& description) {
    m_retiring = true;
    m_mailbox->tell([](ChainNews& chain) { chain.retiring_news(); });
    // The text it held, or else the next that would have gone into it.
    const Text* victim = nullptr;
    if (index) {
        if (const std::optional<TextId>& held = m_slots[*index].held) victim = text(*held);
    }
    if (!victim) {
        const int stage = index ? static_cast<int>(*index) : -1;
        for (const Text& each : m_texts) {
            if (each.passed < stage || !index) {
                victim = &each;
                break;
            }
        }
    }
    // It and every stage before it stop: what they hold will go through another chain.
    const size_t last_stopped = index ? *index : m_slots.size() - 1;
    for (size_t i = 0; i < m_slots.size() && i <= last_stopped; ++i) stop_stage(m_slots[i]);
    if (!victim) {
        m_pending_failure = description;
        return;
    }
    std::vector<TextId> behind;
    bool after = false;
    for (const Text& each : m_texts) {
        if (after && !each.dropped) behind.push_back(each.id);
        after = after || each.id == victim->id;
    }
    const TextId failed = victim->id;
    const bool told = !victim->dropped;  // a text nobody waits for fails unseen
    // The texts from the victim on leave the chain; those before it go on through the stages
    // after the one that failed.
    while (!m_texts.empty() && m_texts.back().id != failed) m_texts.pop_back();
    m_texts.pop_back();
    if (told) {
        m_mailbox->tell(
            [failed, description](ChainNews& chain) { chain.failed_news(failed, description); });
    }
    if (!behind.empty())
        m_mailbox->tell([behind](ChainNews& chain) { chain.handed_back_news(behind); });
}

void Conductor::fail_with_pending_failure(Text& text) {
    const TextId id = text.id;
    const QString description =
        std::exchange(m_pending_failure, std::nullopt)
            .value_or(u"The %1 pipeline stopped working."_s.arg(m_plan.mode.name));
    forget_text(id);
    m_mailbox->tell([id, description](ChainNews& chain) { chain.failed_news(id, description); });
}

void Conductor::retire_when_done() {
    if (!m_retiring || m_pending_failure || !m_texts.empty()) return;
    m_done = true;
    m_mailbox->tell([](ChainNews& chain) { chain.retired_news(); });
}

void Conductor::stop_stage(Slot& slot) {
    if (slot.stopped) return;
    slot.stopped = true;
    release_turn(slot);
    if (slot.held && !slot.fed_whole && slot.stage && slot.stage->exits_on_a_cut_stream()) {
        // Its input ended now would end the whole process in the middle of a word. It is left
        // waiting for the rest of the text, which never comes, until the engine's process ends;
        // the program retires that process after any failure.
        slot.to_stage = -1;
    }
    close_fd(slot.to_stage);
    close_fd(slot.from_stage);
    if (slot.stage) {
        count_time_of(*slot.stage, slot.command);
        slot.stage->stop();
    }
    slot.inbox.clear();
    slot.inbox_bytes = 0;
    slot.front_written = 0;
    slot.held.reset();
    StageWhereabouts::leave(std::exchange(slot.whereabouts, 0));
}

void Conductor::release_turn(Slot& slot) {
    if (!slot.has_turn) return;
    slot.has_turn = false;
    const bool others_hold_it =
        std::any_of(m_slots.begin(), m_slots.end(), [](const Slot& each) { return each.has_turn; });
    if (!others_hold_it) StageTurns::shared().give_back(this);
}

void Conductor::report_bottleneck() {
    bool bottlenecked = false;
    for (size_t i = 1; i < m_slots.size() && !bottlenecked; ++i) {
        const Slot& slot = m_slots[i];
        for (const Segment& segment : slot.inbox) {
            if (!slot.held || segment.text != *slot.held) {
                bottlenecked = true;
                break;
            }
        }
    }
    m_mailbox->bottlenecked.store(bottlenecked, std::memory_order_relaxed);
}

Conductor::Text* Conductor::text(TextId id) {
    const auto found = std::find_if(m_texts.begin(), m_texts.end(),
                                    [id](const Text& each) { return each.id == id; });
    return found == m_texts.end() ? nullptr : &*found;
}

void Conductor::forget_text(TextId id) {
    std::erase_if(m_texts, [id](const Text& each) { return each.id == id; });
}

QString Conductor::stage_name(const Slot& slot) const {
    return slot.stage ? slot.stage->name() : QString();
}

QString Conductor::said_by(const Slot& slot) const {
    const QString said = slot.stage ? slot.stage->last_said() : QString();
    if (said.isEmpty()) return {};
    return u"%1 last said: “%2”."_s.arg(stage_name(slot), said);
}

}  // namespace apertium
