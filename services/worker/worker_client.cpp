// SPDX-License-Identifier: MIT
#include "worker/worker_client.h"

#include "failure.h"
#include "plain_text.h"
#include "worker/process_tree_activity.h"
#include "worker/worker_environment.h"
#include "worker/worker_settings.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <csignal>

using namespace Qt::StringLiterals;
using worker::Frame;

namespace {

// What is kept of the worker's error stream, for the description of its end.
constexpr qsizetype kept_error_bytes = 4096;

}  // namespace

QString WorkerSettings::installed_program() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/" FT_PLUGIN_DIR_FROM_PROGRAM "/file-translator-engine");
}

qint64 WorkerSettings::default_memory_limit() {
#ifdef FT_SANITIZED
    return 0;  // AddressSanitizer reserves terabytes of address space for its shadow
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    constexpr qint64 at_least = 2LL * 1024 * 1024 * 1024;
    if (pages <= 0 || page_size <= 0) return at_least;
    return std::max(at_least, static_cast<qint64>(pages) * page_size / 4 * 3);
#endif
}

WorkerClient::WorkerClient(ClientSettings engine, WorkerSettings worker)
    : m_engine(std::move(engine)), m_worker(std::move(worker)) {}

WorkerClient::~WorkerClient() {
    retire();
}

void WorkerClient::start() {
    if (!QFileInfo(m_worker.program).isExecutable()) {
        throw TranslationFailure(
            u"The program's engine worker (%1) is missing. Reinstall File Translator."_s.arg(
                m_worker.program));
    }
    m_process = std::make_unique<QProcess>();
    // A translation is kept as the UTF-8 it comes in, which is what the run writes.
    m_reader = worker::FrameReader({Frame::Kind::Translation});
    m_errors.clear();
    m_whereabouts.clear();
    m_process->setProgram(m_worker.program);
    m_process->setProcessEnvironment(
        worker::environment_for_worker(QProcessEnvironment::systemEnvironment()));
    // A process group of its own, so that retiring it ends every program it started too.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process->setArguments({QString::number(m_worker.memory_limit)});
    QObject::connect(m_process.get(), &QProcess::readyReadStandardError, m_process.get(), [this] {
        m_errors += m_process->readAllStandardError();
        if (m_errors.size() > kept_error_bytes) m_errors = m_errors.last(kept_error_bytes);
    });
    m_process->start();
    if (!m_process->waitForStarted()) {
        const QString why = m_process->errorString();
        m_process = nullptr;
        throw TranslationFailure(
            u"The program's engine worker (%1) could not be started: %2."_s.arg(m_worker.program,
                                                                                why));
    }
    Frame settings = worker::frame_of(Frame::Kind::Settings);
    settings.fields = worker::fields_of(m_engine);
    send(settings);
}

void WorkerClient::send(const Frame& frame) {
    if (m_process) m_process->write(worker::encoded(frame));
}

QString WorkerClient::last_words() const {
    const QList<QByteArray> lines = m_errors.trimmed().split('\n');
    const QString last = QString::fromUtf8(lines.last().trimmed());
    return last.isEmpty() ? QString() : u"; it said “%1”"_s.arg(last);
}

QString WorkerClient::whereabouts() const {
    // By pair, the stages loading their data and those holding the text, in the order started.
    std::map<QString, std::pair<QStringList, QStringList>> pairs;
    for (const auto& [key, place] : m_whereabouts) {
        auto& [loading, holding] = pairs[place.target];
        if (place.done & worker::whereabouts_loading) loading.append(place.text);
        if (place.done & worker::whereabouts_holding) holding.append(place.text);
    }
    const auto listed = [](const QStringList& stages) {
        return stages.size() == 1
                   ? stages.front()
                   : stages.first(stages.size() - 1).join(u", "_s) + u" and "_s + stages.back();
    };
    QStringList said;
    for (const auto& [pair, stages] : pairs) {
        const auto& [loading, holding] = stages;
        QStringList what;
        if (!loading.isEmpty())
            what.append(listed(loading) + (loading.size() == 1 ? u" was loading its data"_s
                                                               : u" were loading their data"_s));
        if (!holding.isEmpty()) what.append(listed(holding) + u" held the text"_s);
        said.append(u"in Apertium's %1 pair, where %2"_s.arg(pair, what.join(u", and "_s)));
    }
    return said.isEmpty() ? QString() : u" It ended "_s + said.join(u"; and "_s) + u"."_s;
}

WorkerClient::Outcome WorkerClient::wait_for(quint64 id) {
    std::optional<Outcome> outcome;
    QEventLoop loop;
    bool told = false;  // frames arrived since the last look
    const auto read = [&] {
        if (!m_reader.add(m_process->readAllStandardOutput())) {
            outcome = WorkerEnded{u"it sent what is not the program's protocol"_s};
            loop.quit();
            return;
        }
        for (Frame& frame : m_reader.take()) {
            told = true;
            if (frame.kind == Frame::Kind::Whereabouts) {
                if (frame.done == 0)
                    m_whereabouts.erase(frame.id);
                else
                    m_whereabouts[frame.id] = frame;
            } else if (frame.kind == Frame::Kind::Download) {
                report_download(frame.done, frame.total);
            } else if (frame.id != id) {
                continue;  // an answer to a request given up on
            } else if (frame.kind == Frame::Kind::Progress) {
                report_progress(frame.done, frame.total);
            } else if (frame.kind == Frame::Kind::Translation) {
                outcome = std::move(frame.utf8);
            } else if (frame.kind == Frame::Kind::Failure) {
                outcome = TranslationFailure(frame.text);
            }
        }
        if (outcome) loop.quit();
    };
    const QMetaObject::Connection reading =
        QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, &loop, read);
    const QMetaObject::Connection ending = QObject::connect(
        m_process.get(), &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
            read();  // what it said before it ended
            if (outcome) return;
            m_errors += m_process->readAllStandardError();
            outcome = WorkerEnded{status == QProcess::CrashExit
                                      ? u"it crashed"_s + last_words()
                                      : u"it exited with status %1"_s.arg(code) + last_words()};
            loop.quit();
        });
    // Stuck: no frame, no processor time and no bytes moved, in the worker or its programs.
    QTimer watch;
    const auto tick = std::clamp(m_worker.stall_time / 10, std::chrono::milliseconds(50),
                                 std::chrono::milliseconds(1000));
    std::optional<ProcessTreeActivity> last_seen;
    std::chrono::milliseconds still{0};
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        const std::optional<ProcessTreeActivity> now =
            ProcessTreeActivity::of(static_cast<pid_t>(m_process->processId()));
        still = !told && now && now == last_seen ? still + tick : std::chrono::milliseconds(0);
        last_seen = now;
        told = false;
        if (still >= m_worker.stall_time) {
            outcome = WorkerEnded{u"it did nothing for %1 s"_s.arg(
                                      static_cast<double>(m_worker.stall_time.count()) / 1000) +
                                  last_words()};
            loop.quit();
        }
    });
    watch.start(tick);
    read();  // frames that came before the loop
    if (!outcome && m_process->state() == QProcess::NotRunning)
        outcome = WorkerEnded{u"it is not running"_s + last_words()};
    if (!outcome) loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(reading);
    QObject::disconnect(ending);
    return outcome.value_or(WorkerEnded{u"it stopped answering"_s});
}

void WorkerClient::retire() {
    if (!m_process) return;
    // Its processes' group goes with it: the worker kills nothing of its own on the way out.
    m_process->disconnect();
    const auto group = static_cast<pid_t>(m_process->processId());
    m_process->closeWriteChannel();  // a healthy worker ends at once
    if (!m_process->waitForFinished(200)) m_process->kill();
    m_process->waitForFinished(5000);
    // What it started, a stage caught in a loop among them, goes with it.
    if (group > 0) ::kill(-group, SIGKILL);
    m_process = nullptr;
}

QString WorkerClient::translate(QString text, const QString& target_language) {
    return translate_by_utf8(std::move(text), target_language);
}

QByteArray WorkerClient::translate_utf8(QByteArray text, const QString& target_language) {
    Frame translate = worker::frame_of(Frame::Kind::Translate, 0, {}, target_language);
    translate.utf8 = std::move(text);
    return request(std::move(translate));
}

QString WorkerClient::translate_through(QString text, const QString& pair) {
    Frame translate = worker::frame_of(Frame::Kind::Translate);
    translate.utf8 = std::exchange(text, QString()).toUtf8();
    translate.through = pair;
    return decode_utf8(request(std::move(translate)));
}

QByteArray WorkerClient::request(Frame translate) {
    const quint64 id = ++m_next_id;
    translate.id = id;
    // Encoded once, and kept as its UTF-8 for a second try: the text itself is freed at once.
    QByteArray request = worker::encoded(translate);
    translate = {};
    QString why;
    QString where;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_process) start();
        if (m_process) m_process->write(request);
        Outcome outcome = wait_for(id);
        if (auto* translation = std::get_if<QByteArray>(&outcome)) {
            request = QByteArray();
            return std::move(*translation);
        }
        if (auto* failure = std::get_if<TranslationFailure>(&outcome)) {
            // What failed may have left work behind in the worker (a stage looping for ever):
            // the next text gets a fresh one, and nothing of this failure stays.
            retire();
            throw *failure;
        }
        why = std::get<WorkerEnded>(outcome).why;
        where = whereabouts();
        retire();  // the texts hinted at go with it, and are asked for alone when their turn comes
    }
    throw TranslationFailure(
        u"The translation engine stopped while it translated this text (%1), and again when the "
        "text was tried alone in a fresh engine.%2 The text may hold what the engine cannot "
        "take, or its data may be damaged; the files before it are written."_s.arg(why, where));
}

void WorkerClient::translate_ahead(const QString& text, const QString& target_language) {
    try {
        if (!m_process) start();
    } catch (const TranslationFailure&) {
        return;  // told by translate()
    }
    send(worker::frame_of(Frame::Kind::Ahead, 0, text, target_language));
}

void WorkerClient::forget_ahead() {
    send(worker::frame_of(Frame::Kind::ForgetAhead));
}
