// SPDX-License-Identifier: MIT
// The engine worker: a process of the program's own that hosts an engine (Apertium inside the
// program, the neural engine) and answers the program over its standard input and output, so
// that no fault in an engine's code or data can freeze, leak or take down the window.
//   file-translator-engine MEMORY_LIMIT_BYTES
#include "worker/engine_worker.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("The engine worker is started by File Translator, not by hand.\n", stderr);
        return 2;
    }
    // The worker and the programs it starts may use this much address space; an engine past it
    // fails its text (an allocation that fails) rather than the machine.
    const unsigned long long limit = std::strtoull(argv[1], nullptr, 10);
    if (limit > 0) {
        const rlimit bound{limit, limit};
        setrlimit(RLIMIT_AS, &bound);
    }
    // The frames go on descriptors of their own, which the programs the engine starts do not
    // inherit; whatever a library writes to standard output goes to the error stream instead,
    // and nothing it reads from standard input is taken from the program's frames.
    const int frames_in = fcntl(0, F_DUPFD_CLOEXEC, 3);
    const int frames_out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (frames_in < 0 || frames_out < 0 || nothing < 0 || dup2(nothing, 0) < 0 || dup2(2, 1) < 0)
        return 2;
    close(nothing);
    // Room for what the engine tells between two looks of the program's (where each text is), so
    // that the engine's threads seldom wait to tell it.
    (void)fcntl(frames_out, F_SETPIPE_SZ, 1024 * 1024);
    // However the worker ends (an engine's library calls exit() on data it cannot read), it ends
    // at once, with the status given: no static object is torn down under the threads still at
    // work, and the operating system frees what the engine held.
    on_exit([](int status, void*) { std::_Exit(status); }, nullptr);
    const QCoreApplication application(argc, argv);
    const EngineWorker worker(frames_in, frames_out);
    return QCoreApplication::exec();
}
