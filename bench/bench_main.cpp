// SPDX-License-Identifier: MIT
// Benchmarks of the program against plain baselines measured in the same run, printed as
// "name: value (target)". scripts/bench starts the servers and the display they need.
#include "apertium/format/txt_format.h"
#include "apertium/supervision/stage_times.h"
#include "bench_timing.h"
#include "client_factory.h"
#include "dialogs/dialogs.h"
#include "engines/embedded_apertium.h"
#include "english_text.h"
#include "judging_cost.h"
#include "remembering_client.h"
#include "translation_run.h"
#include "worker/hosted_engines.h"
#include "worker_split.h"

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string_view>

extern char** environ;

using namespace Qt::StringLiterals;

namespace {

// Message boxes answered at once; the run's outcome is the last title.
class AnsweredDialogs final : public Dialogs {
public:
    QStringList choose_input_files() override { return {}; }
    QString choose_output_folder() override { return {}; }
    void show_error(const QString& title, const QString& text) override {
        last_title = title;
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    void show_information(const QString& title, const QString&) override { last_title = title; }
    QString last_title;
};

void write_file(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

QString read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

// The baseline: each text POSTed in turn over one kept-alive connection, nothing else done.
QStringList plain_sequential(const QUrl& endpoint, const QStringList& texts,
                             const QByteArray& pair = "eng|spa") {
    QNetworkAccessManager network;
    QNetworkRequest request(endpoint.resolved(QUrl(u"/translate"_s)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded"_ba);
    QStringList translations;
    for (const QString& text : texts) {
        QNetworkReply* reply = network.post(
            request, "q=" + QUrl::toPercentEncoding(text) + "&langpair=" +
                         QUrl::toPercentEncoding(QString::fromLatin1(pair)) + "&markUnknown=no");
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        translations.append(QJsonDocument::fromJson(reply->readAll())
                                .object()["responseData"_L1]["translatedText"_L1]
                                .toString());
        reply->deleteLater();
    }
    return translations;
}

// The program's own run over the files, as the Translate button does it, with a client made
// for the run: through APY at endpoint, or Apertium inside the program when it is empty (with
// the FILE_TRANSLATOR_APERTIUM_* settings).
// The run as the program makes it: with Apertium inside the program, in its engine worker
// (in_worker false: in this process, to tell what the worker costs).
void program_run(const QUrl& endpoint, const QStringList& files, const QString& output_folder,
                 const QString& target = u"es"_s, bool in_worker = true) {
    ClientSettings settings = client_settings_from_environment();
    settings.engine = u"apertium"_s;
    settings.endpoint = endpoint;
    const std::unique_ptr<TranslationClient> client =
        in_worker ? create_translation_client(settings) : create_hosted_engine(settings);
    AnsweredDialogs dialogs;
    run_translation({target, files, output_folder}, *client, dialogs);
    if (dialogs.last_title != "Success"_L1) qFatal("the run did not succeed");
}

// 200 files of 1-3 KB in a folder of their own, with an output folder beside them; batches of
// other seeds hold other texts.
struct SmallFiles {
    explicit SmallFiles(unsigned seed = 0) {
        for (unsigned i = 0; i < 200; ++i) {
            texts.append(english_text(1000 + (i * 7919) % 2000, i + seed * 1000));
            files.append(dir.filePath(u"in-%1.txt"_s.arg(i)));
            write_file(files.back(), texts.back());
        }
        QDir(dir.path()).mkdir(u"out"_s);
    }
    QTemporaryDir dir;
    QStringList files;
    QStringList texts;
};

// A 2 MB file, and the pieces a plain APY client sends of it: whole lines up to 5,000
// characters.
struct LargeFile {
    LargeFile() : text(english_text(2'000'000, 2026)), input(dir.filePath(u"large.txt"_s)) {
        write_file(input, text);
        QDir(dir.path()).mkdir(u"out"_s);
        pieces.append(QString());
        for (const QString& line : text.split(u'\n')) {
            if (pieces.back().size() + line.size() + 1 > 5000) pieces.append(QString());
            pieces.back() += line + u'\n';
        }
    }
    // "translated lines: N of M (equal)".
    void print_lines(const char* name) const {
        std::printf(
            "%s: %lld of %lld (equal)\n", name,
            static_cast<long long>(read_file(dir.filePath(u"out/large.txt"_s)).count(u'\n')),
            static_cast<long long>(text.count(u'\n')));
    }
    QTemporaryDir dir;
    QString text;
    QString input;
    QStringList pieces;
};

void batch_overhead(const QUrl& endpoint) {
    const SmallFiles batch;
    const QStringList& texts = batch.texts;
    const QStringList& files = batch.files;
    const QTemporaryDir& dir = batch.dir;
    plain_sequential(endpoint, texts.first(20));  // the server starts its pipelines
    std::vector<double> plain;
    std::vector<double> program;
    std::vector<double> ratios;  // each round's pair ran back to back, on the server as it was
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        plain_sequential(endpoint, texts);
        plain.push_back(seconds_since(start));
        start = Clock::now();
        program_run(endpoint, files, dir.filePath(u"out"_s));
        program.push_back(seconds_since(start));
        ratios.push_back(program.back() / plain.back());
    }
    std::printf("batch_plain_seconds: %.2f\nbatch_program_seconds: %.2f\n", median(plain),
                median(program));
    std::printf("batch_overhead_rounds: %.3f to %.3f\n",
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("batch_overhead: %.3f (<= 1.10)\n", median(ratios));
}

void large_file_speedup(const QUrl& endpoint) {
    const LargeFile large;
    const QStringList& pieces = large.pieces;
    plain_sequential(endpoint, pieces.first(4));  // both server processes start their pipelines
    plain_sequential(endpoint, pieces.first(4));
    std::vector<double> plain;
    std::vector<double> program;
    for (int round = 0; round < 2; ++round) {
        auto start = Clock::now();
        plain_sequential(endpoint, pieces);
        plain.push_back(seconds_since(start));
        start = Clock::now();
        program_run(endpoint, {large.input}, large.dir.filePath(u"out"_s));
        program.push_back(seconds_since(start));
    }
    std::printf("large_file_plain_seconds: %.2f\nlarge_file_program_seconds: %.2f\n", median(plain),
                median(program));
    large.print_lines("large_file_lines");
    std::printf("large_file_speedup: %.2f (>= 1.2)\n", median(plain) / median(program));
}

// Apertium's own command on a file: the physical floor.
double apertium_command_seconds(const QString& input, const QString& output) {
    QProcess apertium;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    apertium.setProcessEnvironment(environment);
    const auto start = Clock::now();
    apertium.start(u"apertium"_s, {u"-u"_s, u"eng-spa"_s, input, output});
    if (!apertium.waitForFinished(-1) || apertium.exitCode() != 0) qFatal("apertium failed");
    return seconds_since(start);
}

// What Apertium's own command gives for text.
QString apertium_command_output(const QString& text, const QString& mode = u"eng-spa"_s) {
    QProcess apertium;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    apertium.setProcessEnvironment(environment);
    apertium.start(u"apertium"_s, {u"-u"_s, mode});
    apertium.write(text.toUtf8());
    apertium.closeWriteChannel();
    if (!apertium.waitForFinished(-1) || apertium.exitCode() != 0) qFatal("apertium failed");
    return QString::fromUtf8(apertium.readAllStandardOutput());
}

// Each stage's share of the processor time the chains of this process (the engine run in it, not
// in its worker) used since the figures were last cleared, once every chain has ended: "name:
// lt-proc 31.0%, …", largest first.
void print_stage_shares(const char* name) {
    const apertium::StageTimes::Totals totals = apertium::StageTimes::shared().totals();
    std::vector<std::pair<std::chrono::milliseconds, QString>> shares;
    std::chrono::milliseconds sum{0};
    for (const auto& [stage, cpu] : totals) {
        shares.emplace_back(cpu, stage);
        sum += cpu;
    }
    std::sort(shares.rbegin(), shares.rend());
    QStringList parts;
    for (const auto& [cpu, stage] : shares) {
        parts.append(u"%1 %2%"_s.arg(stage).arg(100.0 * static_cast<double>(cpu.count()) /
                                                    std::max(1.0, static_cast<double>(sum.count())),
                                                0, 'f', 1));
    }
    std::printf("%s: %s (of %.2f s)\n", name, qPrintable(parts.join(u", "_s)),
                static_cast<double>(sum.count()) / 1000.0);
    std::fflush(stdout);
}

// Lines of the program's output unlike apertium -u's, in the input's layout.
qsizetype lines_unlike(const QString& input, const QString& ours, const QString& apertiums) {
    const QStringList reference = apertium::with_line_edges_of(input, apertiums).split(u'\n');
    const QStringList lines = ours.split(u'\n');
    qsizetype differing = std::abs(reference.size() - lines.size());
    for (qsizetype i = 0; i < std::min(reference.size(), lines.size()); ++i)
        differing += reference[i] != lines[i];
    return differing;
}

// Apertium inside the program against Apertium's own pipeline and a plain client of APY (whose
// server answers at endpoint, with one process), on the same 2 MB text; the program with as many
// pipelines a pair as the machine has cores, then with 1, 2 and 4.
void embedded_large_file(const QUrl& endpoint) {
    const LargeFile large;
    const QStringList& pieces = large.pieces;
    plain_sequential(endpoint, pieces.first(4));
    const auto program_seconds = [&] {
        const auto start = Clock::now();
        program_run({}, {large.input}, large.dir.filePath(u"out"_s));
        return seconds_since(start);
    };
    std::vector<double> pipeline;
    std::vector<double> program;
    std::vector<double> in_process;
    std::vector<double> plain;
    for (int round = 0; round < 2; ++round) {
        pipeline.push_back(
            apertium_command_seconds(large.input, large.dir.filePath(u"apertium.txt"_s)));
        program.push_back(program_seconds());
        const auto inside = Clock::now();
        program_run({}, {large.input}, large.dir.filePath(u"out"_s), u"es"_s, false);
        in_process.push_back(seconds_since(inside));
        const auto start = Clock::now();
        plain_sequential(endpoint, pieces);
        plain.push_back(seconds_since(start));
    }
    apertium::StageTimes::shared().clear();
    program_run({}, {large.input}, large.dir.filePath(u"out"_s), u"es"_s, false);
    print_stage_shares("embedded_large_file_stage_shares");
    std::printf("embedded_large_file_seconds: %.2f, apertium -u %.2f, plain APY client %.2f\n",
                median(program), median(pipeline), median(plain));
    // Apertium's words, in the input's layout as the program gives them.
    const qsizetype differing =
        lines_unlike(large.text, read_file(large.dir.filePath(u"out/large.txt"_s)),
                     read_file(large.dir.filePath(u"apertium.txt"_s)));
    std::printf("embedded_large_file_lines_unlike_apertium: %lld of %lld (0)\n",
                static_cast<long long>(differing),
                static_cast<long long>(large.text.count(u'\n') + 1));
    std::printf("large_file_vs_pipeline: %.3f (>= 1.0)\n", median(pipeline) / median(program));
    std::printf("large_file_vs_apy: %.3f (>= 2.5)\n", median(plain) / median(program));
    std::printf("large_file_worker_vs_in_process: %.3f (the engine in this process: %.2f s)\n",
                median(program) / median(in_process), median(in_process));
    std::fflush(stdout);
    const QByteArray cores = qgetenv("FILE_TRANSLATOR_APERTIUM_PIPELINES");
    for (const int pipelines : {1, 2, 4}) {
        qputenv("FILE_TRANSLATOR_APERTIUM_PIPELINES", QByteArray::number(pipelines));
        const double seconds = program_seconds();
        std::printf("large_file_vs_pipeline_with_%d_pipelines: %.3f (%.2f s)\n", pipelines,
                    median(pipeline) / seconds, seconds);
        std::fflush(stdout);
    }
    if (cores.isNull())
        qunsetenv("FILE_TRANSLATOR_APERTIUM_PIPELINES");
    else
        qputenv("FILE_TRANSLATOR_APERTIUM_PIPELINES", cores);
}

// 2 MB of the copyright files of Debian's packages, which nobody here wrote: licences, lists of
// names, years and addresses, notes of many shapes, each whole, in the order of their packages.
QString real_large_text() {
    QString text;
    qsizetype bytes = 0;
    const QStringList packages =
        QDir(u"/usr/share/doc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& package : packages) {
        QFile file(u"/usr/share/doc/%1/copyright"_s.arg(package));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray content = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(content);
        if (content.isEmpty() || utf8.hasError()) continue;
        text += decoded;
        if (!text.endsWith(u'\n')) text += u'\n';
        bytes += content.size();
        if (bytes >= 2'000'000) return text;
    }
    qFatal("only %lld bytes of copyright files", static_cast<long long>(bytes));
}

// This thread, and what it starts from now on, on the first `cores` of the cores it may use;
// false, and nothing changed, where it may use fewer.
bool keep_to_cores(int cores, cpu_set_t& before) {
    if (sched_getaffinity(0, sizeof before, &before) != 0 || CPU_COUNT(&before) < cores)
        return false;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
        if (!CPU_ISSET(cpu, &before)) continue;
        CPU_SET(cpu, &chosen);
        ++taken;
    }
    return sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

// A long file on two and on four cores, the bench's own text and 2 MB of real text: the
// program against Apertium's own command on the same cores, and its lines unlike that's.
void large_file_on_cores() {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(u"out"_s);
    const std::vector<std::pair<const char*, QString>> texts{
        {"bench_text", english_text(2'000'000, 2026)}, {"real_text", real_large_text()}};
    for (const auto& [name, text] : texts) {
        const QString input = dir.filePath(u"large.txt"_s);
        write_file(input, text);
        for (const int cores : {2, 4}) {
            cpu_set_t before;
            if (!keep_to_cores(cores, before)) continue;
            std::vector<double> pipeline;
            std::vector<double> program;
            for (int round = 0; round < 2; ++round) {
                pipeline.push_back(
                    apertium_command_seconds(input, dir.filePath(u"apertium.txt"_s)));
                const auto start = Clock::now();
                program_run({}, {input}, dir.filePath(u"out"_s));
                program.push_back(seconds_since(start));
            }
            sched_setaffinity(0, sizeof before, &before);
            const qsizetype unlike = lines_unlike(text, read_file(dir.filePath(u"out/large.txt"_s)),
                                                  read_file(dir.filePath(u"apertium.txt"_s)));
            std::printf(
                "large_file_vs_pipeline_on_%d_cores_%s: %.3f (%.2f s, apertium -u %.2f s; lines "
                "unlike apertium -u: %lld of %lld)\n",
                cores, name, median(pipeline) / median(program), median(program), median(pipeline),
                static_cast<long long>(unlike), static_cast<long long>(text.count(u'\n')));
            std::fflush(stdout);
        }
    }
}

// Processor time used so far by this process, and by its children that have ended.
struct ProcessorTime {
    static double of(int who) {
        rusage usage{};
        getrusage(who, &usage);
        const auto seconds = [](const timeval& time) {
            return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
        };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    double own = of(RUSAGE_SELF);
    double programs = of(RUSAGE_CHILDREN);
};

// Processor time used so far by the processes of one process group, and by their children that
// have ended: APY and its programs, which scripts/bench starts as a group of their own
// (FT_BENCH_APY_GROUP). Negative when there is no such group.
double group_processor_seconds(const QByteArray& group) {
    if (group.isEmpty()) return -1;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    double seconds = 0;
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // After the command's name, which is in parentheses and may hold spaces: state, ppid,
        // pgrp, ..., utime (the 14th field), stime, cutime, cstime.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 15 || fields[2] != group) continue;
        for (int field = 11; field <= 14; ++field)
            seconds += static_cast<double>(fields[field].toLongLong()) / ticks;
    }
    return seconds;
}

// 200 files of 1-3 KB: a plain sequential client of APY with one process, against the
// program's run over the files with Apertium inside it, started afresh for every run. Every
// file must come out with Apertium's own words for it.
void embedded_batch(const QUrl& endpoint) {
    const SmallFiles batch;
    plain_sequential(endpoint, batch.texts.first(20));
    std::vector<double> plain;
    std::vector<double> program;
    std::vector<double> in_process;
    double own_seconds = 0;
    double programs_seconds = 0;
    const QByteArray apy_group = qgetenv("FT_BENCH_APY_GROUP");
    double apy_seconds = 0;
    apertium::StageTimes::shared().clear();
    for (int round = 0; round < 5; ++round) {
        const double apy_before = group_processor_seconds(apy_group);
        auto start = Clock::now();
        plain_sequential(endpoint, batch.texts);
        plain.push_back(seconds_since(start));
        apy_seconds += group_processor_seconds(apy_group) - apy_before;
        const ProcessorTime before;
        start = Clock::now();
        program_run({}, batch.files, batch.dir.filePath(u"out"_s));
        program.push_back(seconds_since(start));
        const ProcessorTime after;  // the client is gone, and its worker with it
        own_seconds += after.own - before.own;
        programs_seconds += after.programs - before.programs;
        start = Clock::now();
        program_run({}, batch.files, batch.dir.filePath(u"out"_s), u"es"_s, false);
        in_process.push_back(seconds_since(start));
    }
    print_stage_shares("embedded_batch_stage_shares");
    // The floor: Apertium's own pipeline over the same texts as one file, on the same cores.
    const QString joined = batch.dir.filePath(u"joined.txt"_s);
    {
        QFile all(joined);
        if (!all.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(joined));
        for (const QString& text : batch.texts) all.write((text + u"\n"_s).toUtf8());
    }
    const double children_before = ProcessorTime::of(RUSAGE_CHILDREN);
    apertium_command_seconds(joined, batch.dir.filePath(u"joined-out.txt"_s));
    const double floor_seconds = ProcessorTime::of(RUSAGE_CHILDREN) - children_before;
    qsizetype equal = 0;
    for (qsizetype i = 0; i < batch.files.size(); ++i) {
        const QString& text = batch.texts[i];
        const QString output = batch.dir.filePath(u"out/in-%1.txt"_s.arg(i));
        equal +=
            read_file(output) == apertium::with_line_edges_of(text, apertium_command_output(text));
    }
    std::printf("embedded_batch_seconds: %.2f, plain APY client %.2f\n", median(program),
                median(plain));
    std::printf("embedded_batch_files_as_apertium: %lld of %lld (equal)\n",
                static_cast<long long>(equal), static_cast<long long>(batch.files.size()));
    // What the engine worker adds: its start, and each file's frames to it and back.
    std::printf(
        "embedded_batch_worker_ms_per_file: %.2f (the batch with the engine in this process: "
        "%.2f s; worker over in-process %.3f)\n",
        (median(program) - median(in_process)) * 1000.0 / static_cast<double>(batch.files.size()),
        median(in_process), median(program) / median(in_process));
    // Where a file's processor time goes: the program's own work (reading, judging, passing
    // streams between programs, writing) and Apertium's programs (the taggers' start-ups among
    // them).
    const double per_file = 1000.0 / (5.0 * static_cast<double>(batch.files.size()));
    std::printf(
        "embedded_batch_cpu_ms_per_file: %.1f the program's own, %.1f Apertium's programs\n",
        own_seconds * per_file, programs_seconds * per_file);
    // The same for APY serving the plain client: with both CPU-bound, the batch's ratio on N
    // cores can reach at most about N times APY's processor time a file over the program's.
    if (!apy_group.isEmpty()) {
        std::printf("embedded_batch_apy_cpu_ms_per_file: %.1f APY and its programs\n",
                    apy_seconds * per_file);
    }
    // Of that, judging each text's language alone, as the run does it before translating.
    const ProcessorTime before;
    const auto start = Clock::now();
    {
        EmbeddedApertiumClient judge{EmbeddedApertiumSettings{}};
        for (const QString& text : batch.texts) judge.route(text, u"es"_s);
    }
    const double judging_seconds = seconds_since(start);
    const ProcessorTime after;
    const double one_round = 1000.0 / static_cast<double>(batch.files.size());
    std::printf(
        "embedded_batch_judging_ms_per_file: %.2f, processor %.2f own and %.2f in "
        "Apertium's programs\n",
        judging_seconds * one_round, (after.own - before.own) * one_round,
        (after.programs - before.programs) * one_round);
    std::printf(
        "embedded_batch_cpu_vs_apertium_pipeline: %.3f (Apertium's own pipeline over the "
        "texts as one file: %.1f ms a file)\n",
        (own_seconds + programs_seconds) / 5.0 / floor_seconds,
        floor_seconds * 1000.0 / static_cast<double>(batch.files.size()));
    std::printf("batch_vs_apy: %.3f (>= 5.0)\n", median(plain) / median(program));
}

// 1,000 one-line files (lines of 40-90 bytes from Debian's common licences, which nobody here
// wrote), the program's run against a warm plain APY client sending each line as it is.
void embedded_one_line_files(const QUrl& endpoint) {
    QStringList lines;
    for (const QFileInfo& licence :
         QDir(u"/usr/share/common-licenses"_s).entryInfoList(QDir::Files, QDir::Name)) {
        for (const QString& line : read_file(licence.filePath()).split(u'\n')) {
            const qsizetype bytes = line.toUtf8().size();
            if (bytes >= 40 && bytes <= 90 && !lines.contains(line)) lines.append(line);
        }
    }
    if (lines.size() < 1000)
        qFatal("only %lld lines in the licences", static_cast<long long>(lines.size()));
    lines = lines.first(1000);
    QTemporaryDir dir;
    QStringList files;
    for (const QString& line : lines) {
        files.append(dir.filePath(u"line-%1.txt"_s.arg(files.size())));
        write_file(files.back(), line + u"\n"_s);
    }
    QDir(dir.path()).mkdir(u"out"_s);
    plain_sequential(endpoint, lines.first(20));
    std::vector<double> plain;
    std::vector<double> program;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        plain_sequential(endpoint, lines);
        plain.push_back(seconds_since(start));
        start = Clock::now();
        program_run({}, files, dir.filePath(u"out"_s));
        program.push_back(seconds_since(start));
    }
    const double files_count = static_cast<double>(files.size());
    std::printf(
        "one_line_files_vs_apy: %.3f (>= 1.5; the program %.2f ms a file, a plain APY client "
        "%.2f)\n",
        median(plain) / median(program), median(program) * 1000.0 / files_count,
        median(plain) * 1000.0 / files_count);
}

// The same kind of batch in Spanish (the English batch as APY translates it) into Catalan,
// through spa-cat, whose pipeline has stages with no library (cg-proc): the program's time
// against a warm plain APY client's, every file with apertium -u's words.
void embedded_batch_spa_cat(const QUrl& endpoint) {
    const SmallFiles english;
    const QStringList spanish = plain_sequential(endpoint, english.texts);
    QTemporaryDir dir;
    QStringList files;
    for (qsizetype i = 0; i < spanish.size(); ++i) {
        files.append(dir.filePath(u"in-%1.txt"_s.arg(i)));
        write_file(files.back(), spanish[i]);
    }
    QDir(dir.path()).mkdir(u"out"_s);
    plain_sequential(endpoint, spanish.first(20), "spa|cat");
    std::vector<double> plain;
    std::vector<double> program;
    apertium::StageTimes::shared().clear();
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        plain_sequential(endpoint, spanish, "spa|cat");
        plain.push_back(seconds_since(start));
        start = Clock::now();
        program_run({}, files, dir.filePath(u"out"_s), u"ca"_s);
        program.push_back(seconds_since(start));
    }
    program_run({}, files, dir.filePath(u"out"_s), u"ca"_s, false);
    print_stage_shares("embedded_spa_cat_batch_stage_shares");
    qsizetype equal = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString output = dir.filePath(u"out/in-%1.txt"_s.arg(i));
        equal +=
            read_file(output) == apertium::with_line_edges_of(
                                     spanish[i], apertium_command_output(spanish[i], u"spa-cat"_s));
    }
    std::printf("embedded_spa_cat_batch_seconds: %.2f, plain APY client %.2f\n", median(program),
                median(plain));
    std::printf("embedded_spa_cat_batch_files_as_apertium: %lld of %lld (equal)\n",
                static_cast<long long>(equal), static_cast<long long>(files.size()));
    std::printf("spa_cat_batch_vs_apy: %.3f (>= 2.0)\n", median(plain) / median(program));
}

// Gives every text back as it is, at once: a run over it costs reading and writing the files.
class EchoClient final : public TranslationClient {
public:
    QString translate(QString text, const QString&) override { return text; }
    const LanguageTable& languages() const override { return LanguageTable::standard(); }
};

// An unchanged batch of 200 small files pressed twice, as the window does it: one client for
// both presses, Apertium inside the program remembering its translations. The second press
// asks no service and finds its outputs written already, so it costs reading the files; a press
// through a client that answers at once, whose outputs all differ from the last ones, measures
// reading them and replacing every output.
void embedded_second_press() {
    ClientSettings settings = client_settings_from_environment();
    settings.engine = u"apertium"_s;
    settings.endpoint = QUrl();
    RememberingClient client(create_translation_client(settings), service_identity(settings));
    const auto press = [](const SmallFiles& batch, TranslationClient& translator) {
        AnsweredDialogs dialogs;
        const auto start = Clock::now();
        run_translation({u"es"_s, batch.files, batch.dir.filePath(u"out"_s)}, translator, dialogs);
        if (dialogs.last_title != "Success"_L1) qFatal("the run did not succeed");
        return seconds_since(start);
    };
    // The pipelines start on a batch of their own, so the first press is not charged for them.
    press(SmallFiles(1), client);
    EchoClient echo;
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> files_only;
    std::vector<double> ratios;
    for (unsigned round = 0; round < 3; ++round) {
        const SmallFiles batch(round + 2);  // texts the client has not seen
        first.push_back(press(batch, client));
        second.push_back(press(batch, client));
        files_only.push_back(press(batch, echo));
        ratios.push_back(second.back() / first.back());
    }
    std::printf("second_press_seconds: %.3f, first press %.2f, reading and replacing alone %.3f\n",
                median(second), median(first), median(files_only));
    std::printf("second_press_vs_reading_and_replacing: %.2f (< 1)\n",
                median(second) / median(files_only));
    std::printf("second_press_vs_first: %.4f (<= 0.05)\n", median(ratios));
}

// A stand-in service that speaks APY's protocol and gives every text back as it came.
int echo_server() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) return 1;
    QHash<QTcpSocket*, QByteArray> pending;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&pending, socket] {
                QByteArray& buffer = pending[socket];
                buffer += socket->readAll();
                for (;;) {
                    const qsizetype head_end = buffer.indexOf("\r\n\r\n");
                    if (head_end < 0) return;
                    const QByteArray head = buffer.first(head_end).toLower();
                    const qsizetype at = head.indexOf("content-length:");
                    const qsizetype length =
                        at < 0 ? 0
                               : head.mid(at + 15, head.indexOf('\r', at) - at - 15)
                                     .trimmed()
                                     .toLongLong();
                    if (buffer.size() < head_end + 4 + length) return;
                    const QByteArray form = buffer.mid(head_end + 4, length);
                    QByteArray body;
                    if (head.startsWith("get /listpairs")) {
                        body =
                            R"({"responseData":[{"sourceLanguage":"eng","targetLanguage":"spa"}],"responseStatus":200})";
                    } else {
                        const QString q = QUrlQuery(QString::fromLatin1(form))
                                              .queryItemValue(u"q"_s, QUrl::FullyDecoded);
                        body = QJsonDocument(QJsonObject{{u"responseData"_s,
                                                          QJsonObject{{u"translatedText"_s, q}}},
                                                         {u"responseStatus"_s, 200}})
                                   .toJson(QJsonDocument::Compact);
                    }
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    buffer.remove(0, head_end + 4 + length);
                }
            });
        }
    });
    std::printf("%d\n", server.serverPort());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

qint64 peak_resident_kib() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// One run of the program in this process, for the memory figure: prints its peak and its engine
// worker's (which has ended by then), in KiB.
int run_batch(const QStringList& arguments) {
    program_run(QUrl(arguments[0]), arguments.mid(2), arguments[1]);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%lld %lld\n", static_cast<long long>(peak_resident_kib()),
                static_cast<long long>(children.ru_maxrss));
    return 0;
}

// The peaks of a run, in KiB: the program's, and its engine worker's (0 without one).
struct Peaks {
    qint64 program = 0;
    qint64 worker = 0;
    qint64 both() const { return program + worker; }
};

Peaks child_peaks(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{u"run-batch"_s} + arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0) qFatal("run-batch failed");
    const QList<QByteArray> peaks = child.readAllStandardOutput().trimmed().split(' ');
    if (peaks.size() != 2) qFatal("run-batch said no peaks");
    return {peaks[0].toLongLong(), peaks[1].toLongLong()};
}

qint64 child_peak(const QStringList& arguments) {
    return child_peaks(arguments).both();
}

// The same with Apertium inside the program, through a pair whose pipeline passes the text
// through unchanged (FILE_TRANSLATOR_APERTIUM_DATA, set up by scripts/bench): the program's own
// memory.
void embedded_memory_per_input_byte() {
    QTemporaryDir dir;
    const QString input = dir.filePath(u"fifty.txt"_s);
    write_file(input, english_text(50 * 1024 * 1024, 50));
    QDir(dir.path()).mkdir(u"out"_s);
    const qint64 size = QFileInfo(input).size();
    // Against a run of one short file, so that both processes are there.
    const QString short_file = dir.filePath(u"short.txt"_s);
    write_file(short_file, u"The dog runs in the park.\n"_s);
    const Peaks empty = child_peaks({QString(), dir.filePath(u"out"_s), short_file});
    const Peaks full = child_peaks({QString(), dir.filePath(u"out"_s), input});
    const auto per_byte = [&](qint64 with, qint64 without) {
        return static_cast<double>(with - without) * 1024.0 / static_cast<double>(size);
    };
    std::printf(
        "embedded_memory_peak_mib: the program %.1f, its engine worker %.1f with the file; "
        "%.1f and %.1f with a short one\n",
        static_cast<double>(full.program) / 1024.0, static_cast<double>(full.worker) / 1024.0,
        static_cast<double>(empty.program) / 1024.0, static_cast<double>(empty.worker) / 1024.0);
    std::printf(
        "embedded_memory_per_input_byte: the program %.2f (<= 3.0), its engine worker %.2f; "
        "both as though they peaked at once %.2f\n",
        per_byte(full.program, empty.program), per_byte(full.worker, empty.worker),
        per_byte(full.both(), empty.both()));
}

// Through a server that gives every text back as it came: the same 50 MB of prose in lines, as
// one paragraph with no line feed at all, and in lines ended by U+2029.
void memory_per_input_byte() {
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {u"echo-server"_s});
    if (!server.waitForReadyRead(10'000)) qFatal("the echo server did not start");
    const QString url = u"http://127.0.0.1:%1"_s.arg(server.readLine().trimmed());

    QTemporaryDir dir;
    QDir(dir.path()).mkdir(u"out"_s);
    const qint64 empty = child_peak({url, dir.filePath(u"out"_s)});
    const QString input = dir.filePath(u"fifty.txt"_s);
    for (const char* shape : {"", "_one_paragraph", "_paragraph_separators"}) {
        QString text = english_text(50 * 1024 * 1024, 50);
        if (shape == std::string_view("_one_paragraph")) text.replace(u'\n', u' ');
        if (shape == std::string_view("_paragraph_separators")) text.replace(u'\n', u'\u2029');
        write_file(input, text);
        text = QString();
        const qint64 size = QFileInfo(input).size();
        const qint64 full = child_peak({url, dir.filePath(u"out"_s), input});
        std::printf("memory_peak_mib%s: %.1f with the file, %.1f without\n", shape,
                    static_cast<double>(full) / 1024.0, static_cast<double>(empty) / 1024.0);
        std::printf("memory_per_input_byte%s: %.2f (<= 4)\n", shape,
                    static_cast<double>(full - empty) * 1024.0 / static_cast<double>(size));
        std::fflush(stdout);
    }
    server.kill();
    server.waitForFinished();
}

// Seconds from starting a program to its first top-level window being mapped on the display.
double seconds_to_window(const QString& program) {
    // Right after a client goes away the server may turn the next one down for a moment.
    xcb_connection_t* connection = nullptr;
    for (int attempt = 0; attempt < 50; ++attempt) {
        connection = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(connection)) break;
        xcb_disconnect(connection);
        connection = nullptr;
        QThread::msleep(100);
    }
    if (!connection) qFatal("no X display: set DISPLAY");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    const QByteArray path = program.toLocal8Bit();
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
        qFatal("cannot start %s", argv[0]);
    double elapsed = -1;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(event);
        if (mapped) {
            elapsed = seconds_since(start);
            break;
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(connection);
    return elapsed;
}

void startup_ratio(const QString& program, const QString& empty_window,
                   const QString& captioned_window) {
    // All from a warm file cache.
    for (const QString& each : {program, empty_window, captioned_window}) seconds_to_window(each);
    std::vector<double> ours;
    std::vector<double> baseline;
    std::vector<double> captioned;
    for (int round = 0; round < 10; ++round) {
        ours.push_back(seconds_to_window(program));
        baseline.push_back(seconds_to_window(empty_window));
        captioned.push_back(seconds_to_window(captioned_window));
    }
    std::printf("startup_ms: %.1f, empty window %.1f, same widgets without the program %.1f\n",
                median(ours) * 1000, median(baseline) * 1000, median(captioned) * 1000);
    std::printf(
        "startup_widgets_only_ratio: %.3f (the same widgets without the program, over "
        "the empty window)\n",
        median(captioned) / median(baseline));
    std::printf("startup_ratio: %.3f (<= 1.25)\n", median(ours) / median(baseline));
    std::printf("startup_vs_widgets: %.3f (<= 1.10)\n", median(ours) / median(captioned));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.value(0);
    if (command == "echo-server"_L1) return echo_server();
    if (command == "run-batch"_L1 && arguments.size() >= 3) return run_batch(arguments.mid(1));
    if (command == "judge-once"_L1 && arguments.size() == 5)
        return judge_once(arguments[1], arguments[2], arguments[3], arguments[4] == "worker"_L1);
    if (command == "batch-overhead"_L1 && arguments.size() == 2) {
        batch_overhead(QUrl(arguments[1]));
    } else if (command == "judging"_L1 && arguments.size() == 4) {
        judging_cost(arguments[1], arguments[2], arguments[3]);
    } else if (command == "large-file"_L1 && arguments.size() == 2) {
        large_file_speedup(QUrl(arguments[1]));
    } else if (command == "large-file-on-cores"_L1) {
        large_file_on_cores();
    } else if (command == "embedded-large-file"_L1 && arguments.size() == 2) {
        embedded_large_file(QUrl(arguments[1]));
    } else if (command == "embedded-spa-cat-batch"_L1 && arguments.size() == 2) {
        embedded_batch_spa_cat(QUrl(arguments[1]));
    } else if (command == "embedded-batch"_L1 && arguments.size() == 2) {
        embedded_batch(QUrl(arguments[1]));
    } else if (command == "embedded-one-line-files"_L1 && arguments.size() == 2) {
        embedded_one_line_files(QUrl(arguments[1]));
    } else if (command == "embedded-second-press"_L1) {
        embedded_second_press();
    } else if (command == "embedded-memory"_L1) {
        embedded_memory_per_input_byte();
    } else if (command == "worker-per-pair"_L1) {
        worker_per_pair();
        worker_protocol_cost();
    } else if (command == "memory"_L1) {
        memory_per_input_byte();
    } else if (command == "startup"_L1 && arguments.size() == 4) {
        startup_ratio(arguments[1], arguments[2], arguments[3]);
    } else {
        std::fprintf(
            stderr,
            "usage: ft-bench batch-overhead URL | large-file URL | embedded-large-file URL | "
            "embedded-batch URL | embedded-spa-cat-batch URL | embedded-one-line-files URL | "
            "large-file-on-cores | "
            "embedded-second-press | memory | "
            "embedded-memory | worker-per-pair | "
            "startup PROGRAM EMPTY_WINDOW CAPTIONED_WINDOW | "
            "judging FOUR_PAIRS_DATA CATALOGUE_DATA BRETON_FILE\n");
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
