// SPDX-License-Identifier: MIT
#include "apertium/running/pipeline.h"

#include "apertium/running/frames.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryFile>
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

// A tagger at work on one document: a text between NULs, in what it reads and what it gives.
struct ApertiumPipeline::Tagger {
    std::unique_ptr<Stage> stage;
    bool closed = false;       // its input ended after its document
    qsizetype texts_in = 0;    // texts written into it whole
    qsizetype texts_read = 0;  // texts it gave back whole
    qsizetype texts_out = 0;   // of those, the ones passed on
    QByteArray output;         // what it gave that is not passed on yet
};

ApertiumPipeline::ApertiumPipeline(QString pair, QList<QStringList> stages,
                                   const PipelineWatch::Limits& limits)
    : m_pair(std::move(pair)), m_commands(std::move(stages)), m_watch(limits) {
    for (qsizetype i = 1; i + 1 < m_commands.size(); ++i) {
        if (QFileInfo(m_commands[i].front()).fileName() == u"apertium-tagger"_s) {
            m_tagger_command = m_commands.takeAt(i);
            m_front = static_cast<size_t>(i);
            // The statistical (HMM) tagger; the perceptron (-x) is not known to say what it
            // learns.
            QString options;
            for (const QString& argument : m_tagger_command.mid(1)) {
                if (argument.startsWith(u'-') && !argument.startsWith(u"--"_s))
                    options += argument.mid(1);
            }
            m_taggers_kept = options.contains(u'g') && !options.contains(u'x');
            if (m_taggers_kept) m_tagger_command.insert(1, u"-d"_s);
            break;
        }
    }
    m_look.setInterval(limits.look_every);
    connect(&m_look, &QTimer::timeout, this, &ApertiumPipeline::look_at_programs);
}

ApertiumPipeline::~ApertiumPipeline() {
    shut_down();
}

void ApertiumPipeline::submit(const QByteArray& stream, quint64 document, bool ends_document) {
    Q_ASSERT(!stream.contains('\0'));
    Q_ASSERT(m_open_document == 0 || document == m_open_document);
    if (m_out_of_service) return;
    if (!m_started) start();
    if (m_out_of_service) return;
    const quint64 number = m_next_number++;
    const bool ends = document == 0 || ends_document;
    if (m_open_document == 0) ++m_front_documents;
    m_open_document = ends ? 0 : document;
    m_pending.push_back({number, ends});
    m_watch.queued(stream.size(), PipelineWatch::Clock::now());
    if (!m_look.isActive()) m_look.start();
    QProcess& first = *m_stages.front()->process;
    first.write(apertium::framed(number, stream));
    if (ends) first.write("", 1);
}

void ApertiumPipeline::end_document() {
    if (m_open_document == 0) return;
    m_open_document = 0;
    if (m_out_of_service) return;
    // Its last text given is its last; when that one's answer is out already, the NUL comes on
    // its own.
    if (!m_pending.empty())
        m_pending.back().ends_document = true;
    else
        ++m_bare_ends;
    if (!m_look.isActive()) m_look.start();
    m_stages.front()->process->write("", 1);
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
        auto stage = std::make_unique<Stage>(Stage{process, {}, {}, nullptr});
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
    load_spare_tagger();  // the first tagger, ready for the first text
}

void ApertiumPipeline::read_front() {
    const QByteArray output = m_stages[m_front - 1]->process->readAllStandardOutput();
    qsizetype at = 0;
    while (!m_out_of_service && at < output.size()) {
        // Output with no text waiting for it means a program wrote on its own.
        if (m_front_documents == 0) {
            const QString said = said_by_any();
            return break_down(
                u"The %1 pipeline gave more answers than it was given texts, so one of its "
                "programs went wrong%2"_s.arg(m_pair, sentence_end(said)));
        }
        Tagger* tagger = tagger_for_front();
        if (!tagger) return;
        QProcess& process = *tagger->stage->process;
        const qsizetype end = output.indexOf('\0', at);
        if (end < 0) {
            process.write(output.sliced(at));
            return;
        }
        process.write(output.sliced(at, end + 1 - at));
        at = end + 1;
        ++tagger->texts_in;
        m_front_tagger = nullptr;
        if (!m_taggers_kept) {
            // Its input ends after its document, so it tags it, gives it back and ends.
            tagger->closed = true;
            process.closeWriteChannel();
        }
        --m_front_documents;
    }
}

ApertiumPipeline::Tagger* ApertiumPipeline::tagger_for_front() {
    if (m_front_tagger) return m_front_tagger;
    // One that died while it waited is of no use, and says nothing of the others.
    std::erase_if(m_idle_taggers, [](const auto& idle) {
        if (idle->process->state() != QProcess::NotRunning) return false;
        idle->process->deleteLater();
        return true;
    });
    load_spare_tagger();
    auto tagger = std::make_unique<Tagger>();
    tagger->stage = std::move(m_idle_taggers.back());
    m_idle_taggers.pop_back();
    Tagger* taken = tagger.get();
    const QProcess* process = taken->stage->process;
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, taken] { read_tagger(taken); });
    connect(process, &QProcess::finished, this, [this, taken] { tagger_ended(taken); });
    connect(process, &QProcess::errorOccurred, this, [this, taken](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) tagger_ended(taken);
    });
    m_taggers.push_back(std::move(tagger));
    m_front_tagger = taken;
    load_spare_tagger();  // a spare loads while this one works
    if (process->state() == QProcess::NotRunning && process->error() != QProcess::UnknownError) {
        tagger_ended(taken);
        return nullptr;
    }
    m_tagging.push_back(taken);
    return taken;
}

void ApertiumPipeline::load_spare_tagger() {
    if (m_out_of_service || m_tagger_command.isEmpty() || !m_idle_taggers.empty()) return;
    QProcess* process = new_process(m_tagger_command);
    auto spare = std::make_unique<Stage>(Stage{process, {}, {}, nullptr});
    if (m_taggers_kept) {
        // A file, not a pipe: what it says of a text is there by the time the text comes out.
        spare->error_file = std::make_unique<QTemporaryFile>();
        if (spare->error_file->open())
            process->setStandardErrorFile(spare->error_file->fileName(), QIODevice::Append);
        else
            spare->error_file = nullptr;
    }
    Stage* loaded = spare.get();
    connect(process, &QProcess::readyReadStandardError, this,
            [this, loaded] { read_errors(*loaded); });
    process->start();
    m_idle_taggers.push_back(std::move(spare));
}

void ApertiumPipeline::read_tagger(Tagger* tagger) {
    if (m_out_of_service) return;
    take_output(tagger);
    pass_tagged_on();
}

void ApertiumPipeline::take_output(Tagger* tagger) {
    QByteArray output = tagger->stage->process->readAllStandardOutput();
    qsizetype whole = 0;  // up to the end of the last text it was given
    for (qsizetype end = 0;
         tagger->texts_read < tagger->texts_in && (end = output.indexOf('\0', whole)) >= 0;) {
        ++tagger->texts_read;
        whole = end + 1;
    }
    // What a tagger writes once it has given back every text, as its input ends, is no text's.
    if (tagger->closed && tagger->texts_read == tagger->texts_in) output.truncate(whole);
    tagger->output += output;
}

void ApertiumPipeline::pass_tagged_on() {
    // The stages after the taggers take the texts in the order they were queued; the head
    // text's tagging goes on as it comes, the others' wait in their taggers' output.
    QProcess& back = *m_stages[m_front]->process;
    while (!m_tagging.empty()) {
        Tagger* tagger = m_tagging.front();
        const qsizetype end = tagger->output.indexOf('\0');
        if (end < 0) {
            back.write(tagger->output);
            tagger->output.clear();
            return;
        }
        back.write(tagger->output.first(end + 1));
        tagger->output.remove(0, end + 1);
        ++tagger->texts_out;
        m_tagging.pop_front();
        end_of_text(tagger);
    }
}

void ApertiumPipeline::end_of_text(Tagger* tagger) {
    if (tagger->texts_in == 0 || tagger->texts_out < tagger->texts_in) return;
    if (tagger->closed) return forget_if_done(tagger);
    keep_or_close(tagger);
}

void ApertiumPipeline::keep_or_close(Tagger* tagger) {
    Stage& stage = *tagger->stage;
    // Silent through its document: as it was loaded.
    const bool as_loaded = stage.error_file && stage.error_file->size() == 0;
    if (as_loaded && m_idle_taggers.size() < 2 && stage.process->state() == QProcess::Running) {
        stage.process->disconnect(this);
        Stage* kept = tagger->stage.get();
        connect(stage.process, &QProcess::readyReadStandardError, this,
                [this, kept] { read_errors(*kept); });
        m_idle_taggers.push_back(std::move(tagger->stage));
        std::erase_if(m_taggers, [tagger](const auto& each) { return each.get() == tagger; });
        return;
    }
    tagger->closed = true;
    stage.process->closeWriteChannel();  // it ends, and goes once it has
}

void ApertiumPipeline::tagger_ended(Tagger* tagger) {
    if (m_out_of_service) return;
    const QProcess* process = tagger->stage->process;
    if (process->state() != QProcess::NotRunning) return;
    read_errors(*tagger->stage);
    take_output(tagger);
    const bool failed = process->error() == QProcess::FailedToStart ||
                        process->exitStatus() == QProcess::CrashExit || process->exitCode() != 0;
    if (failed || !tagger->closed || tagger->texts_read < tagger->texts_in) {
        const QString how = process->error() == QProcess::FailedToStart
                                ? u"could not be started: "_s + process->errorString()
                            : process->exitStatus() == QProcess::CrashExit ? u"crashed"_s
                            : process->exitCode() != 0
                                ? u"stopped with exit code %1"_s.arg(process->exitCode())
                                : u"stopped before it gave back every text"_s;
        const QString said = said_by(*tagger->stage);
        return break_down(
            u"apertium-tagger of the %1 pipeline %2%3"_s.arg(m_pair, how, sentence_end(said)));
    }
    // With texts still to pass on it goes once the last of them has.
    if (tagger->texts_out == tagger->texts_in)
        forget_if_done(tagger);
    else
        pass_tagged_on();
}

void ApertiumPipeline::forget_if_done(Tagger* tagger) {
    // Once it has ended and every text of its own is passed on, nothing refers to it.
    QProcess* process = tagger->stage->process;
    if (!tagger->closed || tagger->texts_out < tagger->texts_in ||
        process->state() != QProcess::NotRunning)
        return;
    process->disconnect(this);
    process->deleteLater();
    std::erase_if(m_taggers, [tagger](const auto& each) { return each.get() == tagger; });
}

void ApertiumPipeline::read_output() {
    m_output += m_stages.back()->process->readAllStandardOutput();
    while (!m_out_of_service && !m_output.isEmpty()) {
        // The end of a document whose last answer is out already.
        if (m_bare_ends > 0 && m_output.front() == '\0') {
            m_output.remove(0, 1);
            --m_bare_ends;
            continue;
        }
        if (m_pending.empty()) break;
        const std::optional<qsizetype> length = apertium::answer_length(m_output);
        if (!length) return;
        const Pending head = m_pending.front();
        // The NUL that ends its document comes right after it.
        if (head.ends_document && m_output.size() == *length) return;
        // A translation counts only while every program is still there to have made it.
        if (std::any_of(m_stages.begin(), m_stages.end(),
                        [](const auto& stage) { return has_ended(*stage->process); })) {
            return stage_ended();
        }
        std::optional<QByteArray> translation =
            apertium::unframed(head.number, QByteArrayView(m_output).first(*length));
        if (head.ends_document && m_output[*length] != '\0') translation.reset();
        // Cut short, run together with the next, or the next one's: either way, it and every
        // answer after it could belong to another text.
        if (!translation) {
            const QString said = said_by_any();
            return break_down(
                u"The %1 pipeline gave an answer that is not its text's own, so one of its "
                "programs went wrong%2"_s.arg(m_pair, sentence_end(said)));
        }
        m_output.remove(0, *length + (head.ends_document ? 1 : 0));
        m_pending.pop_front();
        m_watch.answered(PipelineWatch::Clock::now());
        if (m_pending.empty() && m_bare_ends == 0) m_look.stop();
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
    stage.error_tail +=
        stage.error_file ? stage.error_file->readAll() : stage.process->readAllStandardError();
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
    for (const auto& tagger : m_taggers) look_at(tagger->stage.get());
    for (const auto& idle : m_idle_taggers) look_at(idle.get());
    m_cpu_ticks = std::move(ticks);
    // The last text of a document still open cannot come out before the next one goes in: the
    // programs hold its end, and wait for more as they should.
    if (m_open_document != 0 && m_pending.size() == 1) any_running = true;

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
    std::vector<Stage*> taggers;
    taggers.reserve(m_taggers.size() + m_idle_taggers.size());
    for (const auto& tagger : m_taggers) taggers.push_back(tagger->stage.get());
    for (const auto& idle : m_idle_taggers) taggers.push_back(idle.get());
    for (Stage* tagger : taggers) {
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
    m_front_documents = 0;
    m_open_document = 0;
    m_bare_ends = 0;
    m_front_tagger = nullptr;
    m_tagging.clear();
    m_taggers.clear();
    m_idle_taggers.clear();
    m_pending.clear();
}
