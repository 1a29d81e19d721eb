// SPDX-License-Identifier: MIT
#include "apertium/stages/program_stage.h"

#include "apertium/supervision/stage_activity.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

// The program's character handling must not depend on the locale this program was started in.
std::vector<std::string> stage_environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    std::vector<std::string> entries;
    for (const QString& entry : environment.toStringList()) entries.push_back(entry.toStdString());
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& each : strings) pointers.push_back(each.data());
    pointers.push_back(nullptr);
    return pointers;
}

QString error_text(int error) {
    return QString::fromLocal8Bit(std::strerror(error));  // NOLINT(concurrency-mt-unsafe)
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ProgramStage::ProgramStage(QStringList command) : m_command(std::move(command)) {}

ProgramStage::~ProgramStage() {
    stop();
}

QString ProgramStage::name() const {
    return QFileInfo(m_command.front()).fileName();
}

bool ProgramStage::fresh_for_each_text() const {
    // Apertium's tagger overwrites the tags it gives unknown words with what a text taught it,
    // for the rest of its life, and nothing undoes it.
    return name() == u"apertium-tagger"_s;
}

void ProgramStage::start(int input_fd, int output_fd) {
    const auto give_up = [&](const QString& why) {
        ::close(input_fd);
        ::close(output_fd);
        throw StageFailure(why);
    };
    const QString& program = m_command.front();
    const QString path = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !QFileInfo(path).isExecutable())
        give_up(u"it is not installed"_s);

    // Everything the child needs is made before it exists: between fork and exec it may only
    // make system calls.
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<size_t>(m_command.size()));
    for (const QString& argument : m_command) arguments.push_back(argument.toStdString());
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<std::string> environment = stage_environment();
    std::vector<char*> envp = pointers_to(environment);
    const std::string executable = QFile::encodeName(path).toStdString();

    int errors[2];
    int exec_status[2];  // stays silent when exec succeeds: it closes on exec
    if (pipe2(errors, O_CLOEXEC) != 0) give_up(error_text(errno));
    if (pipe2(exec_status, O_CLOEXEC) != 0) {
        ::close(errors[0]);
        ::close(errors[1]);
        give_up(error_text(errno));
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Its own process group, so that it is stopped with whatever it starts; killed when the
        // thread that started it (the chain's) goes, however this program ends.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &default_action, nullptr);
        if (dup2(input_fd, 0) < 0 || dup2(output_fd, 1) < 0 || dup2(errors[1], 2) < 0) _exit(1);
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        execve(executable.c_str(), argv.data(), envp.data());
        const int error = errno;
        (void)!write(exec_status[1], &error, sizeof error);
        _exit(127);
    }
    const int fork_error = errno;
    ::close(input_fd);
    ::close(output_fd);
    ::close(errors[1]);
    ::close(exec_status[1]);
    if (pid < 0) {
        ::close(errors[0]);
        ::close(exec_status[0]);
        throw StageFailure(error_text(fork_error));
    }
    m_pid = pid;
    m_errors = errors[0];
    fcntl(m_errors, F_SETFL, fcntl(m_errors, F_GETFL) | O_NONBLOCK);
    int exec_error = 0;
    ssize_t got = 0;
    do {
        got = read(exec_status[0], &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    ::close(exec_status[0]);
    if (got == sizeof exec_error) {
        stop();
        throw StageFailure(error_text(exec_error));
    }
}

StageActivity ProgramStage::activity() const {
    if (m_pid < 0) return {};
    return process_tree_activity(m_pid).value_or(StageActivity{});
}

std::optional<QString> ProgramStage::ended() {
    if (m_ended || m_pid < 0) return m_ended;
    // Looked at without being collected: while it is not, its process group is still its own.
    siginfo_t info{};
    int looked = 0;
    do {
        looked = waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (looked < 0 && errno == EINTR);
    if (looked == 0 && info.si_pid == 0) return std::nullopt;
    // Whatever it started goes with it.
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    if (looked < 0) {
        m_ended = u"ended"_s;
    } else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
        m_ended = u"crashed"_s;
    } else {
        m_ended = u"stopped with exit code %1"_s.arg(info.si_status);
    }
    take_events();
    return m_ended;
}

QString ProgramStage::last_said() const {
    const QByteArray line = m_error_tail.trimmed().isEmpty() ? m_last_line : m_error_tail.trimmed();
    return QString::fromUtf8(line);
}

void ProgramStage::take_events() {
    if (m_errors < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(m_errors, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) close_fd(m_errors);  // it closed its error stream: it has ended
            break;
        }
        m_error_tail.append(buffer, got);
        const qsizetype end = m_error_tail.lastIndexOf('\n');
        if (end >= 0) {
            const QByteArray lines = m_error_tail.first(end);
            const QByteArray last = lines.sliced(lines.lastIndexOf('\n') + 1).trimmed();
            if (!last.isEmpty()) m_last_line = last;
            m_error_tail.remove(0, end + 1);
        }
        // A program that writes without end must not fill the memory.
        if (m_error_tail.size() > 4096) m_error_tail = m_error_tail.last(4096);
    }
}

void ProgramStage::stop() {
    if (m_pid > 0) {
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    close_fd(m_errors);
}

}  // namespace apertium
