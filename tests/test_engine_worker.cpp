// SPDX-License-Identifier: MIT
#include "apertium_data_folder.h"
#include "file_helpers.h"
#include "file_translator.h"
#include "neural/hub/hub_settings.h"
#include "recording_dialogs.h"
#include "translation_outcome.h"
#include "translation_run.h"
#include "worker/worker_client.h"
#include "worker/worker_frames.h"
#include "worker/worker_settings.h"

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using worker::Frame;

namespace {

qsizetype open_descriptors() {
    return QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System).size();
}

qsizetype threads() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:")) return line.sliced(8).trimmed().toLongLong();
    }
    return -1;
}

// The processes this one started that are still there.
qsizetype child_processes() {
    qsizetype count = 0;
    const QByteArray self = QByteArray::number(getpid());
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.sliced(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self) ++count;
    }
    return count;
}

// A program that stands in for a worker gone wrong, as a shell script.
QString script(const QTemporaryDir& folder, const QByteArray& body) {
    const QString path = folder.filePath(u"worker.sh"_s);
    if (!write_file(path, "#!/bin/sh\n" + body + "\n")) return {};
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

// The installed eng-spa pair with one of its files replaced by a copy of the test's own in which
// change is made.
bool with_changed_file(DataFolder& data, const QString& name,
                       const std::function<void(QByteArray&)>& change) {
    const QString installed = installed_data + u"/apertium-eng-spa/"_s + name;
    QByteArray bytes = read_file(installed);
    if (bytes.isEmpty()) return false;
    change(bytes);
    QByteArray mode = read_file(installed_data + u"/modes/eng-spa.mode"_s);
    if (!mode.contains(installed.toUtf8())) return false;
    mode.replace(installed.toUtf8(), data.file(name).toUtf8());
    return write_file(data.file(name), bytes) &&
           write_file(data.file(u"modes/eng-spa.mode"_s), mode) &&
           data.copy_installed(u"spa-cat"_s);
}

bool with_stage(DataFolder& data, const QByteArray& script) {
    return data.add_eng_spa_with_stage(script, "apertium-pretransfer") &&
           data.copy_installed(u"spa-cat"_s);
}

// How the worker's crash is told: AddressSanitizer takes the signal and exits.
#ifdef FT_SANITIZED
const QString crash_told = u"ABORTING"_s;
// Its address space is not bounded there (see WorkerSettings): the stage's processor time is.
const QString memory_told = u"processor time"_s;
#else
const QString crash_told = u"it crashed"_s;
const QString memory_told = u"Out of memory"_s;
#endif

// A way for eng-spa to be broken, and what its failure must tell besides the pair.
struct BrokenPair {
    const char* name;
    std::function<bool(DataFolder&)> make;
    QStringList told;
    bool glibc_only = false;  // what breaks glibc's allocator, which a sanitizer's replaces
};

const std::vector<BrokenPair>& broken_pairs() {
    static const std::vector<BrokenPair> pairs{
        // The analyser crashes as it loads: the worker dies, and says where.
        {"analyser with a byte changed",
         [](DataFolder& data) {
             return with_changed_file(data, u"eng-spa.automorf.bin"_s,
                                      [](QByteArray& bytes) { bytes[100] = '\xee'; });
         },
         {crash_told, u"lt-proc was loading its data"_s}},
        // The tagger aborts inside malloc, holding the allocator's lock.
        {"tagger model with a byte changed",
         [](DataFolder& data) {
             return with_changed_file(data, u"eng-spa.prob"_s,
                                      [](QByteArray& bytes) { bytes[44'687] = '\xee'; });
         },
         {},
         true},
        // Apertium's transfer calls exit() on rules it cannot parse.
        {"transfer rules that do not parse",
         [](DataFolder& data) {
             return with_changed_file(
                 data, u"apertium-eng-spa.eng-spa.t1x"_s,
                 [](QByteArray& bytes) { bytes = "<transfer><section-def-cats>"; });
         },
         {u"exited with status 1"_s, u"Could not parse file"_s, u"apertium-transfer"_s}},
        {"a stage that crashes",
         [](DataFolder& data) { return with_stage(data, "kill -SEGV $$"); },
         {u"stage.sh"_s, u"crashed"_s}},
        {"a stage that exits",
         [](DataFolder& data) {
             return with_stage(data, "echo 'Error: the rules are damaged' >&2; exit 3");
         },
         {u"stage.sh"_s, u"exit code 3"_s, u"the rules are damaged"_s}},
        {"a stage that loops",
         [](DataFolder& data) { return with_stage(data, "while :; do :; done"); },
         {u"stage.sh"_s}},
        // Past the worker's memory, which its programs share.
        {"a stage that allocates without end",
         [](DataFolder& data) {
             return with_stage(data, "exec perl -e 'my @all; push @all, q(x) x 1e6 while 1'");
         },
         {u"stage.sh"_s, memory_told}},
    };
    return pairs;
}

ClientSettings engine_in(const DataFolder& data) {
    ClientSettings engine;
    engine.apertium = in_folder(data);
    // A stage in a loop is told from a slow one by the processor time it has used.
    engine.apertium.cpu_time_base = 2s;
    engine.apertium.cpu_time_per_kib = 1s;
    return engine;
}

WorkerSettings worker_settings() {
    WorkerSettings settings;
    settings.stall_time = 5s;
#ifndef FT_SANITIZED
    settings.memory_limit = 2LL << 30;
#endif
    return settings;
}

const QByteArray english_text = "The cat is black and the dog is white.\n";

// A batch of a Spanish file, then an English one, into Catalan through eng-spa.
struct Press {
    QString failure;  // the error box's text; empty when the batch succeeded
    bool first_file_translated = false;
};

Press press_translate(TranslationClient& client) {
    QTemporaryDir files;
    const QString spanish = files.filePath(u"spanish.txt"_s);
    const QString english = files.filePath(u"english.txt"_s);
    if (!write_file(spanish, "El perro es blanco.\n") || !write_file(english, english_text) ||
        !QDir(files.path()).mkdir(u"out"_s))
        return {u"the test's files could not be written"_s};
    RecordingDialogs dialogs;
    run_translation({u"ca"_s, {spanish, english}, files.filePath(u"out"_s)}, client, dialogs);
    Press press;
    if (dialogs.boxes.size() == 1 && dialogs.boxes[0].title == u"Translation Error"_s)
        press.failure = dialogs.boxes[0].text;
    press.first_file_translated =
        read_file(files.filePath(u"out/spanish.txt"_s)) == "El gos és blanc.\n";
    return press;
}

// What this process and the processes it started hold.
struct Tree {
    qsizetype threads = 0;
    qsizetype descriptors = 0;
    qsizetype programs = 0;
    qint64 resident_kib = 0;

    static Tree now() {
        Tree tree;
        tree.threads = ::threads();
        tree.descriptors = open_descriptors();
        tree.programs = child_processes();
        QFile status(u"/proc/self/status"_s);
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS:"))
                    tree.resident_kib = line.sliced(6).trimmed().split(' ').front().toLongLong();
            }
        }
        return tree;
    }
};

}  // namespace

// Engines run in a process of the program's own: what it says arrives whole however the bytes
// are cut, and a worker that dies, exits, stalls or talks nonsense ends only itself.
class TestEngineWorker : public QObject {
    Q_OBJECT

private slots:
    // Cut anywhere, a four-byte character and a text's byte-order mark among the cuts; a text
    // kept as its bytes comes out as the same text, and goes out as the same bytes.
    void frames_arrive_whole_however_cut() {
        Frame translate =
            worker::frame_of(Frame::Kind::Translate, 7, u"\ufeffÜnïcode 😀 \0 text"_s, u"ca"_s);
        Frame progress = worker::frame_of(Frame::Kind::Progress, 7);
        progress.done = 1'000'000'000'000;
        progress.total = 2'000'000'000'000;
        translate.through = u"spa-cat"_s;
        Frame settings = worker::frame_of(Frame::Kind::Settings);
        settings.fields = worker::fields_of({});
        Frame whereabouts =
            worker::frame_of(Frame::Kind::Whereabouts, 3, u"apertium-tagger"_s, u"eng-spa"_s);
        whereabouts.done = worker::whereabouts_loading | worker::whereabouts_holding;
        const QByteArray bytes = worker::encoded(translate) + worker::encoded(progress) +
                                 worker::encoded(settings) + worker::encoded(whereabouts);
        for (const qsizetype piece : {bytes.size(), qsizetype(1), qsizetype(5)}) {
            for (const bool as_utf8 : {false, true}) {
                worker::FrameReader reader =
                    as_utf8 ? worker::FrameReader({Frame::Kind::Translate}) : worker::FrameReader();
                std::vector<Frame> frames;
                for (qsizetype at = 0; at < bytes.size(); at += piece) {
                    QVERIFY(reader.add(bytes.sliced(at, std::min(piece, bytes.size() - at))));
                    for (Frame& frame : reader.take()) frames.push_back(std::move(frame));
                }
                QCOMPARE(frames.size(), size_t(4));
                if (as_utf8) {
                    QVERIFY(frames[0].text.isEmpty());
                    QCOMPARE(worker::encoded(frames[0]), worker::encoded(translate));
                    QCOMPARE(worker::encoded_head(frames[0]) + frames[0].utf8,
                             worker::encoded(translate));
                    QCOMPARE(decode_utf8(frames[0].utf8), translate.text);
                } else {
                    QCOMPARE(frames[0].text, translate.text);
                }
                QCOMPARE(frames[0].target, u"ca"_s);
                QCOMPARE(frames[0].through, u"spa-cat"_s);
                QCOMPARE(frames[0].id, quint64(7));
                QCOMPARE(frames[1].kind, Frame::Kind::Progress);
                QCOMPARE(frames[1].total, progress.total);
                QCOMPARE(frames[2].fields, settings.fields);
                QCOMPARE(frames[3].kind, Frame::Kind::Whereabouts);
                QCOMPARE(std::tie(frames[3].id, frames[3].target, frames[3].text, frames[3].done),
                         std::tie(whereabouts.id, whereabouts.target, whereabouts.text,
                                  whereabouts.done));
            }
        }
        for (const QByteArray& nonsense :
             {QByteArray("y\ny\ny\ny\n"), QByteArray("\0\0\0\2\xff\xff", 6),
              QByteArray("\0\0\0\1\x01", 5)}) {
            worker::FrameReader reader;
            QVERIFY2(!reader.add(nonsense), nonsense.toHex().constData());
        }
    }

    void settings_travel_whole() {
        ClientSettings settings;
        settings.engine = u"neural"_s;
        settings.apertium.data_folder = u"/opt/apertium data"_s;
        settings.apertium.pipelines_per_pair = 3;
        settings.apertium.cores = 11;
        settings.apertium.stall_time = 1234ms;
        settings.apertium.judging_memory = 77'000'000;
        settings.neural.size = u"large"_s;
        settings.neural.threads = 5;
        settings.neural.memory_bound = 1LL << 33;
        settings.neural.precision = neural::Precision::Int8;
        settings.neural.hub.endpoint = QUrl(u"http://127.0.0.1:9/hub"_s);
        settings.neural.hub.token = "hf_secret";
        settings.neural.hub.offline = true;
        settings.neural.hub.download_timeout = 300s;
        settings.neural.hub.models_folder = u"/models"_s;
        const ClientSettings back = worker::settings_from(worker::fields_of(settings));
        QCOMPARE(back.engine, settings.engine);
        QCOMPARE(back.apertium.data_folder, settings.apertium.data_folder);
        QCOMPARE(back.apertium.pipelines_per_pair, 3);
        QCOMPARE(back.apertium.cores, 11);
        QCOMPARE(back.apertium.stall_time, 1234ms);
        QCOMPARE(back.apertium.judging_memory, 77'000'000);
        QCOMPARE(back.neural.size, settings.neural.size);
        QCOMPARE(back.neural.threads, 5);
        QCOMPARE(back.neural.memory_bound, settings.neural.memory_bound);
        QCOMPARE(back.neural.precision, neural::Precision::Int8);
        QCOMPARE(back.neural.hub.endpoint, settings.neural.hub.endpoint);
        QCOMPARE(back.neural.hub.token, settings.neural.hub.token);
        QCOMPARE(back.neural.hub.offline, true);
        QCOMPARE(back.neural.hub.download_timeout, 300s);
        QCOMPARE(back.neural.hub.models_folder, settings.neural.hub.models_folder);
    }

    void a_worker_gone_wrong_fails_its_text_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("told");
        QTest::newRow("exits") << "exit 3"_ba << u"it exited with status 3"_s;
        QTest::newRow("crashes") << "echo 'malloc(): invalid size' >&2; kill -SEGV $$"_ba
                                 << u"it crashed; it said “malloc(): invalid size”"_s;
        QTest::newRow("stalls") << "exec sleep 1000"_ba << u"it did nothing for 1 s"_s;
        QTest::newRow("talks nonsense")
            << "exec yes"_ba << u"it sent what is not the program's protocol"_s;
    }
    void a_worker_gone_wrong_fails_its_text() {
        QFETCH(QByteArray, body);
        QFETCH(QString, told);
        QTemporaryDir folder;
        WorkerSettings settings;
        settings.program = script(folder, body);
        settings.stall_time = 1s;
        const qsizetype before = child_processes();
        {
            WorkerClient client({}, settings);
            const QString failure = failure_of(client, u"The cat is black."_s, u"es"_s);
            QVERIFY2(failure.contains(told), qPrintable(failure));
            QVERIFY2(failure.contains(u"tried alone in a fresh engine"_s), qPrintable(failure));
        }
        QCOMPARE(child_processes(), before);
    }

    // A text of many megabytes, of every width of UTF-8 and a byte-order mark first, goes to the
    // worker and back whole, as text or as its bytes, through a pair that gives it back as it is.
    void a_large_text_travels_whole() {
        DataFolder data;
        QVERIFY(data.add_script_pair(u"eng-spa"_s, "exec cat"));
        ClientSettings engine;
        engine.apertium = in_folder(data);
        WorkerClient client(engine, worker_settings());
        QString text = u"\ufeff"_s;
        for (int line = 0; text.size() < 8'000'000; ++line)
            text +=
                u"Line %1 of the text: Ünïcode, Ελληνικά, 漢字 and 😀 travel whole.\n"_s.arg(line);
        QCOMPARE(translate_or_fail(client, text, u"es"_s), text);
        QCOMPARE(client.translate_utf8(text.toUtf8(), u"es"_s), text.toUtf8());
    }

    void the_worker_keeps_more_small_blocks_unless_told_data() {
        QTest::addColumn<QByteArray>("ours");    // GLIBC_TUNABLES in this process; "-": unset
        QTest::addColumn<QByteArray>("worker");  // what the worker's stages see
        QTest::newRow("unset") << QByteArray("-") << QByteArray("glibc.malloc.tcache_count=256");
        QTest::newRow("another tunable")
            << QByteArray("glibc.malloc.arena_max=2")
            << QByteArray("glibc.malloc.arena_max=2:glibc.malloc.tcache_count=256");
        QTest::newRow("the user's own count") << QByteArray("glibc.malloc.tcache_count=3")
                                              << QByteArray("glibc.malloc.tcache_count=3");
    }
    // The allocator's setting reaches the worker, and so the stages it starts, without
    // overriding the user's.
    void the_worker_keeps_more_small_blocks_unless_told() {
        QFETCH(QByteArray, ours);
        QFETCH(QByteArray, worker);
        const QByteArray before = qgetenv("GLIBC_TUNABLES");
        const bool was_set = qEnvironmentVariableIsSet("GLIBC_TUNABLES");
        if (ours == "-")
            qunsetenv("GLIBC_TUNABLES");
        else
            qputenv("GLIBC_TUNABLES", ours);
        DataFolder data;
        QVERIFY(data.add_script_pair(
            u"eng-spa"_s,
            "printf '%s' \"$GLIBC_TUNABLES\" > '" + data.file(u"seen"_s).toUtf8() + "'\nexec cat"));
        {
            WorkerClient client(engine_in(data), worker_settings());
            QCOMPARE(translate_or_fail(client, u"The cat is black."_s, u"es"_s),
                     u"The cat is black."_s);
        }
        if (was_set)
            qputenv("GLIBC_TUNABLES", before);
        else
            qunsetenv("GLIBC_TUNABLES");
        QCOMPARE(read_file(data.file(u"seen"_s)), worker);
    }

    // The neural engine in the worker, with the hub's settings from the environment as the
    // program reads them: its words arrive, and so does how far the text has come.
    void the_neural_engine_runs_in_the_worker() {
        ClientSettings engine;
        engine.engine = u"neural"_s;
        engine.neural.hub = hub_settings_from_environment();
        engine.neural.size = u"small"_s;
        engine.neural.threads = 2;
        WorkerClient client(engine);
        QList<std::pair<qint64, qint64>> progress;
        client.report_progress_to([&](qint64 done, qint64 total) {
            progress.append({done, total});
        });
        const QString text = u"The house is wonderful.\n\nThe weather is good today.\n"_s;
        const QString translated = translate_or_fail(client, text, u"de"_s);
        QVERIFY2(translated.contains(u"Haus"_s) && translated.count(u'\n') == 3,
                 qPrintable(translated));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().first, progress.last().second);
    }

    // Each way a pair can be broken on a user's machine, made from Debian's own: the batch (a
    // Spanish file, then an English one through the broken pair) fails at the English file with a
    // box that names the pair and what went wrong; the Spanish one has its words, and a healthy
    // pair translates afterwards through the same client.
    void a_broken_pair_fails_its_file_alone_data() {
        QTest::addColumn<int>("broken");
        for (int row = 0; row < std::ssize(broken_pairs()); ++row) {
#ifdef FT_SANITIZED
            // AddressSanitizer's allocator takes the damaged model in its stride; glibc's not.
            if (broken_pairs()[row].glibc_only) continue;
#endif
            QTest::newRow(broken_pairs()[row].name) << row;
        }
    }
    void a_broken_pair_fails_its_file_alone() {
        QFETCH(int, broken);
        const BrokenPair& pair = broken_pairs()[broken];
        DataFolder data;
        QVERIFY(pair.make(data));
        WorkerClient client(engine_in(data), worker_settings());
        const Press press = press_translate(client);
        QVERIFY2(press.failure.contains(u"eng-spa"_s), qPrintable(press.failure));
        for (const QString& words : pair.told)
            QVERIFY2(press.failure.contains(words), qPrintable(press.failure));
        QVERIFY(press.first_file_translated);
        QCOMPARE(translate_or_fail(client, u"El gato es negro."_s, u"ca"_s), u"El gat és negre."_s);
    }

    // Thirty failing presses, over every broken pair in turn, each through a client of its own:
    // the program's threads, descriptors, programs and memory after them are what they were after
    // the first round.
    void thirty_failing_presses_leave_nothing_behind() {
        std::vector<std::unique_ptr<DataFolder>> folders;
        std::vector<std::unique_ptr<WorkerClient>> clients;
        for (const BrokenPair& pair : broken_pairs()) {
#ifdef FT_SANITIZED
            if (pair.glibc_only) continue;
#endif
            folders.push_back(std::make_unique<DataFolder>());
            QVERIFY(pair.make(*folders.back()));
            clients.push_back(
                std::make_unique<WorkerClient>(engine_in(*folders.back()), worker_settings()));
        }
        Tree first;
        for (size_t press = 0; press < 30; ++press) {
            WorkerClient& client = *clients[press % clients.size()];
            QVERIFY(!press_translate(client).failure.isEmpty());
            if (press + 1 == clients.size()) first = Tree::now();
        }
        const Tree last = Tree::now();
        QCOMPARE(last.threads, first.threads);
        QCOMPARE(last.descriptors, first.descriptors);
        QCOMPARE(last.programs, first.programs);
        // The allocator's own rounding, and no more.
        QVERIFY2(last.resident_kib <= first.resident_kib + 8 * 1024,
                 qPrintable(u"%1 KiB after the first round, %2 after thirty presses"_s
                                .arg(first.resident_kib)
                                .arg(last.resident_kib)));
    }

    // The damaged analyser through the window: its box shows, and the window closes at the first
    // request after it; nothing of the engine is left running.
    void the_window_closes_after_a_broken_pair() {
        DataFolder data;
        QVERIFY(broken_pairs().front().make(data));
        QTemporaryDir files;
        const QString english = files.filePath(u"english.txt"_s);
        QVERIFY(write_file(english, english_text));
        QVERIFY(QDir(files.path()).mkdir(u"out"_s));
        QWidget window;
        auto dialogs = std::make_unique<RecordingDialogs>();
        RecordingDialogs& boxes = *dialogs;
        std::optional<FileTranslator> app(
            std::in_place, window,
            std::make_unique<WorkerClient>(engine_in(data), worker_settings()), std::move(dialogs));
        app->input_files = {english};
        app->output_folder = files.filePath(u"out"_s);
        app->language_entry->setText(u"es"_s);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Asked while the box shows, it is taken once the box has gone.
        boxes.while_shown = [&] {
            QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
        };
        // A program still running well after the box ends with 2.
        QTimer still_running;
        still_running.setSingleShot(true);
        connect(&still_running, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
        QTimer::singleShot(0, app->translate_button, [&] {
            QTest::mouseClick(app->translate_button, Qt::LeftButton);
            still_running.start(5000);
        });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, u"Translation Error"_s);
        QVERIFY2(boxes.boxes[0].text.contains(u"eng-spa"_s), qPrintable(boxes.boxes[0].text));
        QVERIFY(!window.isVisible());
        app.reset();
        QCOMPARE(child_processes(), 0);
    }
};

QTEST_MAIN(TestEngineWorker)
#include "test_engine_worker.moc"
