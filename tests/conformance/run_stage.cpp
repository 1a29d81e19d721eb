// SPDX-License-Identifier: MIT
// run_stage PROGRAM [ARGUMENT…]: takes texts ended by NULs on standard input through the program
// as a chain's stage, one text at a time, and writes each answer, ended by a NUL, to standard
// output. Says on standard error whether the library or the program ran it.
#include "apertium/stages/library_stage.h"
#include "apertium/stages/stage_for.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <QByteArray>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

namespace {

bool answer(apertium::Stage& stage, int to_stage, int from_stage, QByteArrayView text) {
    qsizetype written = 0;
    for (;;) {
        pollfd fds[2] = {{from_stage, POLLIN, 0}, {to_stage, POLLOUT, 0}};
        ::poll(fds, written < text.size() ? 2 : 1, 1000);
        if (written < text.size() && (fds[1].revents & (POLLOUT | POLLERR))) {
            const ssize_t put = ::write(to_stage, text.data() + written,
                                        static_cast<size_t>(text.size() - written));
            if (put < 0 && errno != EAGAIN) return false;
            if (put > 0) written += put;
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[65536];
            const ssize_t got = ::read(from_stage, buffer, sizeof buffer);
            if (got == 0) return false;
            if (got > 0) {
                std::fwrite(buffer, 1, static_cast<size_t>(got), stdout);
                if (buffer[got - 1] == '\0') return true;  // the chain sends no more meanwhile
            }
        }
        if (stage.ended()) return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    QStringList command;
    for (int i = 1; i < argc; ++i) command.append(QString::fromLocal8Bit(argv[i]));
    if (command.isEmpty()) {
        std::cerr << "usage: run_stage PROGRAM [ARGUMENT…]\n";
        return 2;
    }
    const std::string input(std::istreambuf_iterator<char>(std::cin), {});
    apertium::LibraryStage::prepare_process();
    std::unique_ptr<apertium::Stage> stage = apertium::stage_for(command);
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return 1;
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    try {
        stage->start(in[0], out[1]);
    } catch (const apertium::StageFailure& failure) {
        std::cerr << "could not start: " << failure.description().toStdString() << '\n';
        return 1;
    }
    std::cerr << (dynamic_cast<apertium::LibraryStage*>(stage.get()) ? "library" : "program")
              << '\n';
    QByteArrayView rest(input.data(), static_cast<qsizetype>(input.size()));
    while (!rest.isEmpty()) {
        const qsizetype nul = rest.indexOf('\0');
        const QByteArrayView text = nul < 0 ? rest : rest.first(nul + 1);
        stage->before_text();
        if (!answer(*stage, in[1], out[0], text)) {
            std::cerr << "the stage ended: " << stage->ended().value_or(QString()).toStdString()
                      << "; " << stage->last_said().toStdString() << '\n';
            return 1;
        }
        rest = rest.sliced(text.size());
    }
    std::fflush(stdout);
    ::close(in[1]);
    ::close(out[0]);
    stage->stop();
    return 0;
}
