// SPDX-License-Identifier: MIT
#include "apertium/running/library/library_faults.h"

#include <dlfcn.h>
#include <unistd.h>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace apertium {

namespace {

thread_local const LibraryFaults::Scope* t_scope = nullptr;

constexpr std::array fatal_signals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, fatal_signals.size()> previous_actions{};

[[noreturn]] void wait_for_ever() {
    for (;;) pause();
}

void on_fatal_signal(int signal, siginfo_t*, void*) {
    if (const LibraryFaults::Scope* scope = t_scope) {
        // Only what a signal handler may do.
        scope->crash_signal->store(signal);
        ::close(scope->output_fd);
        const std::uint64_t one = 1;
        (void)!write(scope->event_fd, &one, sizeof one);
        wait_for_ever();
    }
    // Not a stage's thread: as before. The fault comes again on return, or abort() raises again.
    for (size_t i = 0; i < fatal_signals.size(); ++i) {
        if (fatal_signals[i] == signal) sigaction(signal, &previous_actions[i], nullptr);
    }
}

}  // namespace

LibraryFaults::Scope::Scope(ExitHandler on_exit_, std::atomic<int>* crash_signal_, int output_fd_,
                            int event_fd_)
    : on_exit(std::move(on_exit_)),
      crash_signal(crash_signal_),
      output_fd(output_fd_),
      event_fd(event_fd_) {
    t_scope = this;
}

LibraryFaults::Scope::~Scope() {
    t_scope = nullptr;
}

void LibraryFaults::catch_crashes() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (size_t i = 0; i < fatal_signals.size(); ++i) {
            struct sigaction action {};
            action.sa_sigaction = on_fatal_signal;
            action.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            sigaction(fatal_signals[i], &action, &previous_actions[i]);
        }
    });
}

const LibraryFaults::Scope* LibraryFaults::current() {
    return t_scope;
}

}  // namespace apertium

// The program's own exit(), which the libraries' calls reach before the C library's.
extern "C" void exit(int status) noexcept {
    if (const apertium::LibraryFaults::Scope* scope = apertium::LibraryFaults::current()) {
        scope->on_exit(status);
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    using Exit = void (*)(int);
    static const auto c_library_exit = reinterpret_cast<Exit>(dlsym(RTLD_NEXT, "exit"));
    c_library_exit(status);
    std::abort();  // not reached: the C library's exit does not return
}
