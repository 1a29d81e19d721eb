// SPDX-License-Identifier: MIT
#include "apertium/running/library/library_exit.h"

#include <dlfcn.h>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace apertium {

namespace {

thread_local const LibraryExit::Handler* t_handler = nullptr;

}  // namespace

LibraryExit::Scope::Scope(Handler handler) : m_handler(std::move(handler)) {
    t_handler = &m_handler;
}

LibraryExit::Scope::~Scope() {
    t_handler = nullptr;
}

const LibraryExit::Handler* LibraryExit::current() {
    return t_handler;
}

}  // namespace apertium

// The program's own exit(), which the libraries' calls reach before the C library's.
extern "C" [[noreturn]] void exit(int status) noexcept {  // NOLINT(readability-inconsistent-declaration-parameter-name)
    if (const apertium::LibraryExit::Handler* handler = apertium::LibraryExit::current()) {
        (*handler)(status);
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    using Exit = void (*)(int);
    static const auto c_library_exit = reinterpret_cast<Exit>(dlsym(RTLD_NEXT, "exit"));
    c_library_exit(status);
    std::abort();  // not reached: the C library's exit does not return
}
