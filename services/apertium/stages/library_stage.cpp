// SPDX-License-Identifier: MIT
#include "apertium/stages/library_stage.h"

#include "apertium/supervision/stage_activity.h"
#include "apertium/supervision/stage_whereabouts.h"

#include <libxml/parser.h>
#include <pthread.h>
#include <stdio_ext.h>
#include <sys/eventfd.h>
#include <unicode/uloc.h>
#include <unicode/ustdio.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

// A thread clock's reading.
std::chrono::microseconds microseconds_of(const timespec& time) {
    return std::chrono::seconds(time.tv_sec) +
           std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::nanoseconds(time.tv_nsec));
}

// What an exception from the library says, in words a user can act on where it is the engine's
// memory bound that was reached.
QString what_of(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return u"it ran out of the memory the translation engine may use (std::bad_alloc)"_s;
    return QString::fromUtf8(error.what()).trimmed();
}

}  // namespace

struct LibraryStage::Shared {
    std::unique_ptr<LibraryProgram> program;
    std::atomic<pid_t> thread_id{0};
    std::atomic<bool> has_clock{false};
    std::atomic<bool> has_ended{false};
    std::atomic<bool> returned{false};  // its thread has nothing left to do
    std::mutex return_mutex;
    std::condition_variable returning;
    StageWhereabouts::Key whereabouts = 0;  // set before its thread starts
    clockid_t clock{};
    // Its clock, in microseconds, as it had loaded its data; -1 until then.
    std::atomic<std::int64_t> loaded_at{-1};
    int events = -1;  // written once, when the thread has ended

    // Whether it has loaded, and whether the chain has asked for before_text() meanwhile.
    std::mutex load_mutex;
    bool loaded = false;
    bool before_text_due = false;

    mutable std::mutex mutex;
    std::optional<QString> ended;
    QString said;

    ~Shared() {
        if (events >= 0) ::close(events);
    }

    void finish(QString how, QString what) {
        const std::scoped_lock lock(mutex);
        ended = std::move(how);
        said = std::move(what);
        has_ended.store(true, std::memory_order_release);
    }

    // The thread's whole life: it loads, then answers until the input ends; only then does its
    // output end, so that the chain, seeing the end, finds why. A crash or an exit() in the
    // library ends the engine's whole process, which the program runs apart from the window.
    void run(int input_fd, int output_fd) {
        take_this_thread();
        FILE* output_file = fdopen(output_fd, "wb");
        // Only this thread touches it: no lock for each character the library writes.
        if (output_file) __fsetlocking(output_file, FSETLOCKING_BYCALLER);
        UFILE* output = output_file ? u_finit(output_file, nullptr, "UTF-8") : nullptr;
        if (!output) {
            finish(u"failed"_s, u"its output could not be opened"_s);
            ::close(input_fd);
            if (output_file)
                std::fclose(output_file);
            else
                ::close(output_fd);
        } else {
            if (load())
                answer(input_fd, output);
            else
                ::close(input_fd);
            u_fclose(output);
            std::fclose(output_file);
        }
        signal_end();
    }

    void take_this_thread() {
        // A stage that goes while this one writes to it is an end to tell, not a signal.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        if (pthread_getcpuclockid(pthread_self(), &clock) == 0)
            has_clock.store(true, std::memory_order_release);
        thread_id.store(gettid(), std::memory_order_release);
    }

    bool load() {
        StageWhereabouts::loading(whereabouts, true);
        try {
            program->load();
        } catch (const std::exception& error) {
            StageWhereabouts::loading(whereabouts, false);
            finish(u"could not load its data"_s, what_of(error));
            return false;
        }
        StageWhereabouts::loading(whereabouts, false);
        timespec used{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        loaded_at.store(microseconds_of(used).count(), std::memory_order_release);
        const std::scoped_lock lock(load_mutex);
        loaded = true;
        if (before_text_due) program->before_text();
        return true;
    }

    void answer(int input_fd, UFILE* output) {
        try {
            program->run(input_fd, output);
            finish(u"ended"_s, {});
        } catch (const std::exception& error) {
            finish(u"failed"_s, what_of(error));
        } catch (...) {
            finish(u"failed"_s, {});
        }
    }

    void signal_end() const {
        const std::uint64_t one = 1;
        (void)!write(events, &one, sizeof one);
    }
};

void LibraryStage::prepare_process() {
    static std::once_flag once;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault("en_US_POSIX", &status);
        xmlInitParser();
    });
}

LibraryStage::LibraryStage(std::unique_ptr<LibraryProgram> program)
    : m_name(program->name()),
      m_shares_process_state(program->shares_process_state()),
      m_shared(std::make_shared<Shared>()) {
    m_shared->program = std::move(program);
}

LibraryStage::~LibraryStage() {
    stop();
}

void LibraryStage::start(int input_fd, int output_fd) {
    m_shared->events = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_shared->events < 0) {
        ::close(input_fd);
        ::close(output_fd);
        throw StageFailure(u"no event descriptor could be made"_s);
    }
    m_thread = std::thread([shared = m_shared, input_fd, output_fd] {
        shared->run(input_fd, output_fd);
        const std::scoped_lock lock(shared->return_mutex);
        shared->returned.store(true, std::memory_order_release);
        shared->returning.notify_all();
    });
}

void LibraryStage::report_loading_as(StageWhereabouts::Key key) {
    m_shared->whereabouts = key;
}

void LibraryStage::before_text() {
    const std::scoped_lock lock(m_shared->load_mutex);
    // Until it has loaded, it has read no text; once it has, its thread waits for this one.
    if (m_shared->loaded)
        m_shared->program->before_text();
    else
        m_shared->before_text_due = true;
}

StageActivity LibraryStage::activity() const {
    const pid_t thread = m_shared->thread_id.load(std::memory_order_acquire);
    StageActivity activity;
    if (thread > 0 && !m_shared->has_ended.load(std::memory_order_acquire)) {
        if (const std::optional<StageActivity> seen = thread_activity(thread)) activity = *seen;
    }
    // The thread's own clock is finer than /proc's ticks, and there where /proc is not.
    activity.cpu_time = cpu_time();
    return activity;
}

std::optional<std::chrono::microseconds> LibraryStage::work_time() const {
    const std::int64_t loaded_at = m_shared->loaded_at.load(std::memory_order_acquire);
    if (loaded_at < 0) return std::chrono::microseconds::zero();
    const std::optional<std::chrono::microseconds> used = thread_clock();
    if (!used) return std::nullopt;
    return std::max(std::chrono::microseconds::zero(),
                    *used - std::chrono::microseconds(loaded_at));
}

std::optional<std::chrono::milliseconds> LibraryStage::cpu_time() const {
    const std::optional<std::chrono::microseconds> used = thread_clock();
    if (!used) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(*used);
}

std::optional<std::chrono::microseconds> LibraryStage::thread_clock() const {
    timespec used{};
    if (!m_shared->has_clock.load(std::memory_order_acquire) || !m_thread.joinable() ||
        clock_gettime(m_shared->clock, &used) != 0)
        return std::nullopt;
    return microseconds_of(used);
}

std::optional<QString> LibraryStage::ended() {
    const std::scoped_lock lock(m_shared->mutex);
    return m_shared->ended;
}

QString LibraryStage::last_said() const {
    const std::scoped_lock lock(m_shared->mutex);
    return m_shared->said;
}

int LibraryStage::event_fd() const {
    return m_shared->events;
}

void LibraryStage::take_events() {
    std::uint64_t count = 0;
    (void)!read(m_shared->events, &count, sizeof count);
}

void LibraryStage::stop() {
    if (!m_thread.joinable()) return;
    // Its input has ended: it comes to the end of its stream and returns, in a moment; one that
    // does not is caught in a loop of its own.
    std::unique_lock lock(m_shared->return_mutex);
    const bool returned = m_shared->returning.wait_for(
        lock, m_left_waiting ? std::chrono::seconds(0) : std::chrono::seconds(2),
        [this] { return m_shared->returned.load(std::memory_order_acquire); });
    lock.unlock();
    if (returned)
        m_thread.join();
    else
        m_thread.detach();
}

void LibraryStage::leave_waiting() {
    m_left_waiting = true;
    stop();
}

}  // namespace apertium
