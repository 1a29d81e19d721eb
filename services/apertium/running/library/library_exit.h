// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace apertium {

// Apertium's libraries end the whole process, as their programs would, on some faults in what
// they read (a malformed stream, a regular expression that does not compile). Inside this
// program such an exit ends only the stage whose thread called it: while a Scope lives on a
// thread, exit() there calls its handler, and the thread then waits for ever, holding nothing
// anybody waits for. Anywhere else exit() is the C library's.
class LibraryExit {
public:
    // Told the exit status; it must let the stage's chain know the stage has ended.
    using Handler = std::function<void(int status)>;

    class Scope {
    public:
        explicit Scope(Handler handler);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Handler m_handler;
    };

    // What an exit() on this thread does now, if a Scope covers it; nullptr else.
    static const Handler* current();
};

}  // namespace apertium
