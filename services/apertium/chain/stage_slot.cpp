// SPDX-License-Identifier: MIT
#include "apertium/chain/stage_slot.h"

#include "apertium/stages/stage_for.h"
#include "apertium/supervision/stage_times.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace apertium {

namespace {

void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

void StageSlot::start(const QString& pair) {
    stage = stage_for(command);
    StageWhereabouts::leave(whereabouts);
    whereabouts = StageWhereabouts::enter(pair, stage->name());
    stage->report_loading_as(whereabouts);
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0) throw StageFailure(u"no pipe could be made"_s);
    if (pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        throw StageFailure(u"no pipe could be made"_s);
    }
    to_stage = input[1];
    from_stage = output[0];
    set_nonblocking(to_stage);
    set_nonblocking(from_stage);
    stage->start(input[0], output[1]);
}

void StageSlot::start_afresh(const QString& pair) {
    close_fd(to_stage);
    close_fd(from_stage);
    count_time();
    stage->stop();
    start(pair);
}

void StageSlot::hold(const TextInChain& text, const StageWatch::Limits& limits) {
    stage->before_text();
    held = text.id;
    StageWhereabouts::holding(whereabouts, true);
    fed_whole = false;
    scan.emplace(text.id, text.cuts());
    watch.emplace(limits, text.utf8.size(), StageWatch::Clock::now());
    cpu_seen = stage->cpu_time();
    work_at_hold = stage->work_time();
}

void StageSlot::let_go() {
    worked = work_so_far();
    work_at_hold.reset();
    held.reset();
    StageWhereabouts::holding(whereabouts, false);
    fed_whole = false;
    scan.reset();
    watch.reset();
}

StageWatch::Verdict StageSlot::look(StageWatch::Clock::time_point now, bool backpressured) {
    // Only a stage that holds a text is watched.
    if (!held || !watch) return StageWatch::Verdict::working;
    const StageActivity activity = stage->activity();
    std::optional<milliseconds> cpu_used;
    if (activity.cpu_time && cpu_seen)
        cpu_used = std::max(milliseconds::zero(), *activity.cpu_time - *cpu_seen);
    if (activity.cpu_time) cpu_seen = activity.cpu_time;
    const bool more_to_come = !fed_whole && (inbox.empty() || inbox.front().text != *held);
    const StageWatch::Look seen{cpu_used, activity.runnable, activity.waiting_for_disk, moved,
                                more_to_come || backpressured};
    moved = false;
    return watch->look(now, seen);
}

void StageSlot::stop() {
    stopped = true;
    // Its input ended now would end the whole process in the middle of a word. It is left
    // waiting for the rest of the text, which never comes, until the engine's process ends; the
    // program retires that process after any failure.
    const bool left_waiting = held && !fed_whole && stage && stage->exits_on_a_cut_stream();
    if (left_waiting) to_stage = -1;
    close_fd(to_stage);
    close_fd(from_stage);
    if (stage) {
        count_time();
        if (left_waiting)
            stage->leave_waiting();
        else
            stage->stop();
    }
    inbox.clear();
    held.reset();
    StageWhereabouts::leave(std::exchange(whereabouts, 0));
}

microseconds StageSlot::work_so_far() const {
    if (!held || !work_at_hold || !stage) return worked;
    const std::optional<microseconds> now = stage->work_time();
    return now ? worked + std::max(microseconds::zero(), *now - *work_at_hold) : worked;
}

QString StageSlot::name() const {
    return stage ? stage->name() : QString();
}

// What the stage used, as it stops.
void StageSlot::count_time() const {
    if (const std::optional<milliseconds> cpu = stage->activity().cpu_time)
        StageTimes::shared().add(StageTimes::label_of(command), *cpu);
}

}  // namespace apertium
