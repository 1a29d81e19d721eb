// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <functional>

namespace apertium {

// Apertium's libraries end the whole process, as their programs would, on some faults: exit() on
// what they cannot read (a malformed stream, rules that do not parse), a crash or a failed
// assertion on data that breaks them (Debian ships pairs whose stages crash). Inside this program
// such a fault ends only the stage whose thread met it: while a Scope lives on a thread, an
// exit() there calls its handler, a crash or an abort sets its signal and ends its output, and the
// thread then waits for ever, holding nothing anybody waits for. Anywhere else they do what they
// always do.
class LibraryFaults {
public:
    // Told the exit status; it must let the stage's chain know the stage has ended.
    using ExitHandler = std::function<void(int status)>;

    struct Scope {
        // crash_signal is set to the signal that ended the thread; output_fd is closed then and
        // event_fd written to, so that the chain learns of it.
        Scope(ExitHandler on_exit, std::atomic<int>* crash_signal, int output_fd, int event_fd);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        ExitHandler on_exit;
        std::atomic<int>* crash_signal;
        int output_fd;
        int event_fd;
    };

    // Takes the fatal signals, once for the whole program, passing on to the handlers there
    // were before for any thread no Scope covers.
    static void catch_crashes();

    // The Scope covering this thread, if any.
    static const Scope* current();
};

}  // namespace apertium
