// SPDX-License-Identifier: MIT
#include "apertium/pipeline.h"

#include "apertium/frames.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <algorithm>
#include <optional>
#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <cerrno>
#endif
#include <csignal>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The programs' character handling must not depend on the locale the program was started in.
QProcessEnvironment stage_environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    return environment;
}

QString seconds(std::chrono::milliseconds duration) {
    return QString::number((duration.count() + 999) / 1000);
}

// What a program is doing, as the kernel counts it: the processor time it has used, and
// whether it is running or ready to run (or waiting for the disk), rather than waiting for
// input.
struct Activity {
    qint64 cpu_ticks = 0;
    bool running = false;
};

std::optional<Activity> activity_of(qint64 pid) {
#ifdef Q_OS_LINUX
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = stat.readAll();
    // The name, in brackets, may hold spaces; the fields after it are state, ppid, and so on,
    // utime and stime the 12th and 13th.
    const QList<QByteArray> fields = line.sliced(line.lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() < 13) return std::nullopt;
    const char state = fields[0].isEmpty() ? 'S' : fields[0][0];
    return Activity{fields[11].toLongLong() + fields[12].toLongLong(),
                    state == 'R' || state == 'D'};
#else
    Q_UNUSED(pid);
    return std::nullopt;
#endif
}

std::chrono::milliseconds from_ticks(qint64 ticks) {
#ifdef Q_OS_LINUX
    static const long per_second = sysconf(_SC_CLK_TCK);
    return std::chrono::milliseconds(ticks * 1000 / std::max(1L, per_second));
#else
    return std::chrono::milliseconds(ticks);
#endif
}

// The end of a message, with what a program last said when it said anything.
QString sentence_end(const QString& said) {
    return said.isEmpty() ? u"."_s : u"; "_s + said;
}

bool is_installed(const QString& program) {
    if (program.contains(u'/')) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// Whether a program has ended, even when QProcess has not yet been told: the programs after one
// that crashed see the end of their input and flush what they have, which must not pass for a
// translation. WNOWAIT leaves the ended program for QProcess to collect.
bool has_ended(const QProcess& process) {
    if (process.state() != QProcess::Running) return true;
#ifdef Q_OS_UNIX
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(process.processId()), &info, WEXITED | WNOHANG | WNOWAIT) !=
        0) {
        return errno == ECHILD;
    }
    return info.si_pid != 0;
#else
    return false;
#endif
}

}  // namespace

ApertiumPipeline::ApertiumPipeline(QString pair, QList<QStringList> stages,
                                   const PipelineWatch::Limits& limits)
    : m_pair(std::move(pair)), m_commands(std::move(stages)), m_watch(limits) {
    for (qsizetype i = 1; i + 1 < m_commands.size(); ++i) {
        if (QFileInfo(m_commands[i].front()).fileName() == u"apertium-tagger"_s) {
            m_tagger_command = m_commands.takeAt(i);
            m_front = static_cast<size_t>(i);
            break;
        }
    }
    m_look.setInterval(limits.look_every);
    connect(&m_look, &QTimer::timeout, this, &ApertiumPipeline::look_at_programs);
}

ApertiumPipeline::~ApertiumPipeline() {
    shut_down();
}

void ApertiumPipeline::submit(const QByteArray& stream) {
    Q_ASSERT(!stream.contains('\0'));
    if (m_out_of_service) return;
    if (!m_started) start();
    if (m_out_of_service) return;
    const quint64 number = m_next_number++;
    m_pending.push_back(number);
    m_watch.queued(stream.size(), PipelineWatch::Clock::now());
    if (!m_look.isActive()) m_look.start();
    QProcess& first = *m_stages.front()->process;
    first.write(apertium::framed(number, stream));
    first.write("", 1);
}

QProcess* ApertiumPipeline::new_process(const QStringList& command) {
    auto* process = new QProcess(this);
    process->setProgram(command.front());
    process->setArguments(command.mid(1));
    process->setProcessEnvironment(stage_environment());
#ifdef Q_OS_LINUX
    // Whatever becomes of this program, its pipelines go with it.
    const pid_t parent = getpid();
    process->setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
    });
#endif
    return process;
}

void ApertiumPipeline::start() {
    m_started = true;
    // A program that is not there is found before any is started: a chain started in part
    // leaves its pipes behind.
    QList<QStringList> commands = m_commands;
    if (!m_tagger_command.isEmpty()) commands.append(m_tagger_command);
    for (const QStringList& command : std::as_const(commands)) {
        if (!is_installed(command.front())) {
            break_down(
                u"Could not start %1 of the %2 pipeline: it is not installed. Reinstall the "
                "pair's package, or check that Apertium is installed."_s.arg(
                    QFileInfo(command.front()).fileName(), m_pair));
            return;
        }
    }
    for (const QStringList& command : std::as_const(m_commands)) {
        QProcess* process = new_process(command);
        const bool after_tagger = m_front > 0 && m_stages.size() == m_front;
        if (!m_stages.empty() && !after_tagger)
            m_stages.back()->process->setStandardOutputProcess(process);
        auto stage = std::make_unique<Stage>(Stage{process, {}, {}});
        Stage* each = stage.get();
        connect(process, &QProcess::readyReadStandardError, this,
                [this, each] { read_errors(*each); });
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart || error == QProcess::Crashed) stage_ended();
        });
        connect(process, &QProcess::finished, this, &ApertiumPipeline::stage_ended);
        m_stages.push_back(std::move(stage));
    }
    if (m_front > 0) {
        connect(m_stages[m_front - 1]->process, &QProcess::readyReadStandardOutput, this,
                &ApertiumPipeline::read_front);
    }
    connect(m_stages.back()->process, &QProcess::readyReadStandardOutput, this,
            &ApertiumPipeline::read_output);
    for (const auto& stage : m_stages) {
        stage->process->start();
        if (m_out_of_service) return;
    }
    tag_next();  // the first tagger, ready for the first text
}

void ApertiumPipeline::read_front() {
    m_front_output += m_stages[m_front - 1]->process->readAllStandardOutput();
    for (qsizetype end; (end = m_front_output.indexOf('\0')) >= 0;) {
        m_to_tag.push_back(m_front_output.first(end));
        m_front_output.remove(0, end + 1);
    }
    tag_next();
}

void ApertiumPipeline::tag_next() {
    if (m_out_of_service || m_tagger_command.isEmpty()) return;
    if (!m_spare_tagger) {
        QProcess* process = new_process(m_tagger_command);
        m_spare_tagger = std::make_unique<Stage>(Stage{process, {}, {}});
        Stage* spare = m_spare_tagger.get();
        connect(process, &QProcess::readyReadStandardError, this,
                [this, spare] { read_errors(*spare); });
        process->start();
    }
    if (m_tagger || m_to_tag.empty()) return;
    m_tagger = std::move(m_spare_tagger);
    QProcess* tagger = m_tagger->process;
    connect(tagger, &QProcess::finished, this, &ApertiumPipeline::tagged);
    connect(tagger, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) tagged();
    });
    // Its input ends after the text, so it tags it, gives it back and ends.
    tagger->write(m_to_tag.front());
    tagger->write("", 1);
    tagger->closeWriteChannel();
    m_to_tag.pop_front();
    tag_next();  // a spare loads while this one works
    if (tagger->state() == QProcess::NotRunning && tagger->error() != QProcess::UnknownError)
        tagged();
}

void ApertiumPipeline::tagged() {
    if (m_out_of_service || !m_tagger) return;
    QProcess* tagger = m_tagger->process;
    if (tagger->state() != QProcess::NotRunning) return;
    read_errors(*m_tagger);
    if (tagger->error() == QProcess::FailedToStart || tagger->exitStatus() == QProcess::CrashExit ||
        tagger->exitCode() != 0) {
        const QString how = tagger->error() == QProcess::FailedToStart
                                ? u"could not be started: "_s + tagger->errorString()
                            : tagger->exitStatus() == QProcess::CrashExit
                                ? u"crashed"_s
                                : u"stopped with exit code %1"_s.arg(tagger->exitCode());
        const QString said = said_by(*m_tagger);
        return break_down(
            u"apertium-tagger of the %1 pipeline %2%3"_s.arg(m_pair, how, sentence_end(said)));
    }
    QByteArray output = tagger->readAllStandardOutput();
    if (const qsizetype end = output.indexOf('\0'); end >= 0) output.truncate(end);
    tagger->disconnect(this);
    tagger->deleteLater();
    m_tagger.reset();
    QProcess& back = *m_stages[m_front]->process;
    back.write(output);
    back.write("", 1);
    tag_next();
}

void ApertiumPipeline::read_output() {
    m_output += m_stages.back()->process->readAllStandardOutput();
    qsizetype end;
    while (!m_out_of_service && !m_pending.empty() && (end = m_output.indexOf('\0')) >= 0) {
        // A translation counts only while every program is still there to have made it.
        if (std::any_of(m_stages.begin(), m_stages.end(),
                        [](const auto& stage) { return has_ended(*stage->process); })) {
            return stage_ended();
        }
        const std::optional<QByteArray> translation =
            apertium::unframed(m_pending.front(), QByteArrayView(m_output).first(end));
        // Cut short, run together with the next, or the next one's: either way, it and every
        // answer after it could belong to another text.
        if (!translation) {
            const QString said = said_by_any();
            return break_down(
                u"The %1 pipeline gave an answer that is not its text's own, so one of its "
                "programs went wrong%2"_s.arg(m_pair, sentence_end(said)));
        }
        m_output.remove(0, end + 1);
        m_pending.pop_front();
        m_watch.answered(PipelineWatch::Clock::now());
        if (m_pending.empty()) m_look.stop();
        emit answered(*translation);
    }
    // Output with no text waiting for it means a program wrote on its own.
    if (!m_out_of_service && m_pending.empty() && !m_output.isEmpty()) {
        const QString said = said_by_any();
        break_down(
            u"The %1 pipeline gave more answers than it was given texts, so one of its "
            "programs went wrong%2"_s.arg(m_pair, sentence_end(said)));
    }
}

void ApertiumPipeline::read_errors(Stage& stage) {
    stage.error_tail += stage.process->readAllStandardError();
    const qsizetype end = stage.error_tail.lastIndexOf('\n');
    if (end >= 0) {
        const QByteArray lines = stage.error_tail.first(end);
        const QByteArray last = lines.sliced(lines.lastIndexOf('\n') + 1).trimmed();
        if (!last.isEmpty()) stage.last_error_line = last;
        stage.error_tail.remove(0, end + 1);
    }
    // A program that writes without end must not fill the memory.
    if (stage.error_tail.size() > 4096) stage.error_tail = stage.error_tail.last(4096);
}

void ApertiumPipeline::look_at_programs() {
    // Each program's processor time since the last look; the taggers come and go, each one
    // counted while it is there.
    std::chrono::milliseconds used{0};
    bool any_running = false;
    std::map<qint64, qint64> ticks;
    const auto look_at = [&](const Stage* stage) {
        if (!stage || stage->process->state() != QProcess::Running) return;
        const qint64 pid = stage->process->processId();
        const std::optional<Activity> activity = activity_of(pid);
        if (!activity) return;
        const auto before = m_cpu_ticks.find(pid);
        used += from_ticks(
            activity->cpu_ticks -
            (before == m_cpu_ticks.end() ? 0 : std::min(before->second, activity->cpu_ticks)));
        any_running = any_running || activity->running;
        ticks[pid] = activity->cpu_ticks;
    };
    for (const auto& stage : m_stages) look_at(stage.get());
    look_at(m_tagger.get());
    look_at(m_spare_tagger.get());
    m_cpu_ticks = std::move(ticks);

    const auto now = PipelineWatch::Clock::now();
    switch (m_watch.look(now, used, any_running)) {
        case PipelineWatch::Verdict::working:
            return;
        case PipelineWatch::Verdict::stalled: {
            const QString said = said_by_any();
            return break_down(
                u"The %1 pipeline stopped working: a text waited %2 seconds while none of its "
                "programs did anything%3"_s.arg(m_pair, seconds(m_watch.stall_time()),
                                                sentence_end(said)));
        }
        case PipelineWatch::Verdict::over_cpu: {
            const QString said = said_by_any();
            return break_down(
                u"The %1 pipeline used %2 seconds of processor time without giving an answer, "
                "far more than any language pair needs, so one of its programs went "
                "wrong%3"_s.arg(m_pair, seconds(m_watch.cpu_used()), sentence_end(said)));
        }
    }
}

void ApertiumPipeline::stage_ended() {
    if (m_out_of_service || m_diagnosing) return;
    // When one program ends, the ones around it end too, of a broken pipe or of the end of their
    // input; a moment later it is clear which one began it.
    m_diagnosing = true;
    QTimer::singleShot(100, this, &ApertiumPipeline::diagnose);
}

void ApertiumPipeline::diagnose() {
    if (m_out_of_service) return;
    const Stage* culprit = nullptr;
    for (const auto& stage : m_stages) {
        if (stage->process->error() == QProcess::FailedToStart) {
            break_down(
                u"Could not start %1 of the %2 pipeline: %3. Reinstall the pair's package, or "
                "check that Apertium is installed."_s.arg(
                    QFileInfo(stage->process->program()).fileName(), m_pair,
                    stage->process->errorString()));
            return;
        }
    }
    // The programs after the one that ended see their input end, and may end too, even with an
    // error of their own; those before it die of a broken pipe when they next write into it. So
    // the first one that ended of anything but a broken pipe began it.
    for (const auto& stage : m_stages) read_errors(*stage);
    const auto ended = [](const auto& stage) {
        return stage->process->state() == QProcess::NotRunning;
    };
    const auto broken_pipe = [](const auto& stage) {
        return stage->process->exitStatus() == QProcess::CrashExit &&
               stage->process->exitCode() == SIGPIPE;
    };
    for (const auto& stage : m_stages) {
        if (ended(stage) && !broken_pipe(stage)) {
            culprit = stage.get();
            break;
        }
    }
    if (!culprit) {
        const auto first = std::find_if(m_stages.begin(), m_stages.end(), ended);
        if (first != m_stages.end()) culprit = first->get();
    }
    if (!culprit) culprit = m_stages.front().get();
    const QProcess& process = *culprit->process;
    const QString how = process.exitStatus() == QProcess::CrashExit
                            ? u"crashed"_s
                            : u"stopped with exit code %1"_s.arg(process.exitCode());
    const QString said = said_by(*culprit);
    break_down(u"%1 of the %2 pipeline %3%4"_s.arg(QFileInfo(process.program()).fileName(), m_pair,
                                                   how, sentence_end(said)));
}

QString ApertiumPipeline::said_by(const Stage& stage) const {
    if (stage.last_error_line.isEmpty()) return {};
    return u"%1 last said: “%2”."_s.arg(QFileInfo(stage.process->program()).fileName(),
                                        QString::fromUtf8(stage.last_error_line));
}

QString ApertiumPipeline::said_by_any() const {
    for (const auto& stage : m_stages) {
        if (!stage->last_error_line.isEmpty()) return said_by(*stage);
    }
    return {};
}

void ApertiumPipeline::break_down(const QString& description) {
    if (m_out_of_service) return;
    m_out_of_service = true;
    stop_programs();
    emit broke_down(description);
}

void ApertiumPipeline::shut_down() {
    m_out_of_service = true;
    stop_programs();
    disconnect();
}

void ApertiumPipeline::stop_programs() {
    m_look.stop();
    for (const auto& tagger : {m_tagger.get(), m_spare_tagger.get()}) {
        if (!tagger) continue;
        tagger->process->disconnect(this);
        if (tagger->process->state() != QProcess::NotRunning) {
            tagger->process->kill();
            tagger->process->waitForFinished(1000);
        }
    }
    for (const auto& stage : m_stages) {
        QProcess* process = stage->process;
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
    // What they wrote belongs to texts that will be given again, or not at all.
    m_output.clear();
    m_front_output.clear();
    m_to_tag.clear();
    m_pending.clear();
}
