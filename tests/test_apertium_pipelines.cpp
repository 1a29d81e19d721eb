// SPDX-License-Identifier: MIT
#include "apertium/format/frames.h"
#include "apertium/format/txt_format.h"
#include "apertium/running/readers.h"
#include "apertium/supervision/stage_watch.h"
#include "apertium_data_folder.h"
#include "recording_dialogs.h"
#include "test_shards.h"
#include "translation_outcome.h"
#include "translation_run.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Box = RecordingDialogs::Box;

namespace {

// What Apertium's own command gives for text, in the text's layout, as the program gives it.
QString reference(const QString& text) {
    return apertium::with_line_edges_of(text, apertium_command(u"eng-spa"_s, text));
}

// A stage that copies its input through and writes a NUL of its own before the translation of
// "Smith", inside the text: it ends the text early, and starts another that was never given.
const QByteArray nul_before_smith = "exec perl -0 -pe 'BEGIN { $| = 1 } s/Herrero/\\0Herrero/'";

struct Look {
    std::chrono::milliseconds at;
    std::chrono::milliseconds cpu_used;
    bool runnable;
    bool waiting_for_disk;
    bool moved_bytes;
    bool waits_on_chain;
};

}  // namespace

Q_DECLARE_METATYPE(QList<Look>)
Q_DECLARE_METATYPE(StageWatch::Verdict)

// Apertium's pipelines when a program in them goes wrong, or is only slow: every answer goes to
// its own text or to none, and only a pipeline that has stopped working counts as stalled.
class TestApertiumPipelines : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!QFile::exists(installed_data + u"/modes/eng-spa.mode"_s))
            QFAIL("the English-Spanish pair is missing; scripts/install-deps installs it");
    }

    void an_answer_is_its_texts_own_only_between_its_own_frames_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qsizetype>("cuts");
        QTest::addColumn<bool>("sound");
        const QByteArray open = apertium::frame(7);
        const QByteArray own = open + "^El/el<det>$ gato.[]" + open;
        QTest::newRow("its own") << own << qsizetype{0} << true;
        QTest::newRow("empty, its own") << open + open << qsizetype{0} << true;
        QTest::newRow("a frame's text escaped inside")
            << open + "\\[ft-text:8] \\\\\\[ft-text:7]" + open << qsizetype{0} << true;
        QTest::newRow("its cut marks, words moved across them")
            << open + "^No$[ft-cut:1][ft-cut:2] ^lo$ ^conozco$ .[]" + open << qsizetype{2} << true;
        QTest::newRow("a cut mark missing")
            << open + "a[ft-cut:1] b" + open << qsizetype{2} << false;
        QTest::newRow("a cut mark twice")
            << open + "a[ft-cut:1] b[ft-cut:1]" + open << qsizetype{2} << false;
        QTest::newRow("a cut mark it never had")
            << open + "a[ft-cut:3]" + open << qsizetype{2} << false;
        QTest::newRow("cut short") << own.first(own.size() - 4) << qsizetype{0} << false;
        QTest::newRow("another text's")
            << apertium::frame(8) + "gato" + apertium::frame(8) << qsizetype{0} << false;
        QTest::newRow("run together with the next")
            << own + apertium::frame(8) + "b" + apertium::frame(8) << qsizetype{0} << false;
        QTest::newRow("the next one's inside")
            << open + apertium::frame(8) + "b" + apertium::frame(8) + open << qsizetype{0} << false;
        QTest::newRow("an unescaped frame after an escaped backslash")
            << open + "\\\\[ft-text:3]" + open << qsizetype{0} << false;
        QTest::newRow("text after its last frame") << own + "[ ]" << qsizetype{0} << false;
        QTest::newRow("text before its first frame") << " " + own << qsizetype{0} << false;
    }
    void an_answer_is_its_texts_own_only_between_its_own_frames() {
        QFETCH(QByteArray, answer);
        QFETCH(qsizetype, cuts);
        QFETCH(bool, sound);
        // Read whole, and a byte at a time as a pipe may give it.
        apertium::AnswerScan whole(7, cuts);
        whole.take(answer);
        QCOMPARE(whole.sound_when_whole(), sound);
        apertium::AnswerScan bytes(7, cuts);
        for (const char byte : answer) bytes.take(QByteArrayView(&byte, 1));
        QCOMPARE(bytes.sound_when_whole(), sound);
    }

    void a_slow_stage_is_given_the_time_it_needs() {
        // Far longer than any wall-clock limit a short line could be given, as Debian's slowest
        // pairs take on a busy machine.
        constexpr int seconds = 75;
        DataFolder data;
        // A stage that works all along, as a slow one on a busy machine does, but a tick of user
        // time in every tenth of a second, so that the test leaves the cores to the others: the
        // program must tell it by its work, never by the clock.
        QVERIFY(data.add_eng_spa_with_stage(
            "exec perl -MTime::HiRes=time,sleep -e 'my $end = time + " +
            QByteArray::number(seconds) +
            "; while (time < $end) { my $tick = (times)[0]; while ((times)[0] == $tick) "
            "{ for (1 .. 1e4) {} } sleep 0.09 } exec \"cat\"'"));
        EmbeddedApertiumSettings settings;
        settings.data_folder = data.path();
        const QString text = u"The dog runs in the park.\n"_s;
        QCOMPARE(translate_or_fail(*embedded(settings), text, u"es"_s), reference(text));
    }

    // A stage after the analyser that crashes on the third text's words, while the first two
    // are further down the chain (a stage after it holds each text a second): the crash is
    // blamed on the third text alone; the first two get their words, and the batch ends there.
    void a_crash_fails_the_text_the_stage_held() {
        DataFolder data;
        const QString crashes = data.file(u"crashes.sh"_s);
        const QString slow = data.file(u"slow.sh"_s);
        QVERIFY(write_file(crashes,
                           "#!/bin/sh\nexec perl -0 -pe 'BEGIN { $| = 1 } "
                           "if (/zebra/) { print STDERR \"no zebras here\\n\"; exit 3 }'\n"));
        QVERIFY(write_file(slow, "#!/bin/sh\nexec perl -0 -pe 'BEGIN { $| = 1 } sleep 1'\n"));
        for (const QString& script : {crashes, slow})
            QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
        QByteArray mode = read_file(installed_data + u"/modes/eng-spa.mode"_s).trimmed();
        const qsizetype after_analyser = mode.indexOf("| apertium-tagger");
        const qsizetype before_generator = mode.indexOf("| lt-proc $1");
        QVERIFY(after_analyser > 0 && before_generator > after_analyser);
        mode = mode.first(after_analyser) + "| '" + crashes.toUtf8() + "' " +
               mode.sliced(after_analyser, before_generator - after_analyser) + "| '" +
               slow.toUtf8() + "' " + mode.sliced(before_generator);
        QVERIFY(write_file(data.file(u"modes/eng-spa.mode"_s), mode + "\n"));
        EmbeddedApertiumSettings settings = in_folder(data);
        settings.pipelines_per_pair = 1;
        auto client = embedded(settings);
        QTemporaryDir files;
        const QStringList texts{u"The dog runs in the park.\n"_s, u"We eat bread.\n"_s,
                                u"The zebra is in the house.\n"_s, u"The house is big.\n"_s};
        QStringList inputs;
        for (const QString& text : texts) {
            inputs.append(files.filePath(u"in-%1.txt"_s.arg(inputs.size() + 1)));
            QVERIFY(write_file(inputs.back(), text.toUtf8()));
        }
        QVERIFY(QDir(files.path()).mkdir(u"out"_s));
        const QString out = files.filePath(u"out"_s);
        RecordingDialogs dialogs;
        run_translation({u"es"_s, inputs, out}, *client, dialogs);
        QCOMPARE(dialogs.boxes.size(), qsizetype{1});
        QCOMPARE(dialogs.boxes.front().title, u"Translation Error"_s);
        for (const QString& words :
             {u"crashes.sh"_s, u"eng-spa"_s, u"exit code 3"_s, u"no zebras here"_s})
            QVERIFY2(dialogs.boxes.front().text.contains(words),
                     qPrintable(dialogs.boxes.front().text));
        for (qsizetype i = 0; i < 2; ++i) {
            QCOMPARE(QString::fromUtf8(read_file(out + u"/in-%1.txt"_s.arg(i + 1))),
                     reference(texts[i]));
        }
        QVERIFY(!QFile::exists(out + u"/in-3.txt"_s));
        QVERIFY(!QFile::exists(out + u"/in-4.txt"_s));
        // The next press goes through a fresh chain, and the texts after the one that failed get
        // their own words.
        QCOMPARE(translate_or_fail(*client, texts[3], u"es"_s), reference(texts[3]));
    }

    // A stage that is a script, whose own child does the work: the stage is its whole process
    // tree, which works all along though the script itself waits.
    void a_stage_whose_child_works_is_working() {
        constexpr int seconds = 15;
        DataFolder data;
        // A tick of user time in every tenth of a second, leaving the cores to the other tests.
        QVERIFY(data.add_eng_spa_with_stage(
            "perl -MTime::HiRes=time,sleep -e 'my $end = time + " + QByteArray::number(seconds) +
            "; while (time < $end) { my $tick = (times)[0]; while ((times)[0] == $tick) "
            "{ for (1 .. 1e4) {} } sleep 0.09 }'\nexec cat"));
        EmbeddedApertiumSettings settings;
        settings.data_folder = data.path();
        const QString text = u"The dog runs in the park.\n"_s;
        QCOMPARE(translate_or_fail(*embedded(settings), text, u"es"_s), reference(text));
    }

    // Debian's hbs-mkd writes NULs of its own. A NUL inside the last line of a text with no final
    // line end once left both checks of the answer sound, and every later file got the one
    // before it's words.
    void a_nul_of_a_programs_own_fails_its_text_and_no_other() {
        DataFolder data;
        QVERIFY(data.add_eng_spa_with_stage(nul_before_smith));
        EmbeddedApertiumSettings settings = in_folder(data);
        settings.pipelines_per_pair = 1;
        auto client = embedded(settings);
        QTemporaryDir files;
        const QStringList texts{u"Mr Smith is here"_s, u"The dog runs in the park"_s,
                                u"We eat bread"_s, u"The house is big"_s};
        QStringList inputs;
        for (const QString& text : texts) {
            inputs.append(files.filePath(u"in-%1.txt"_s.arg(inputs.size() + 1)));
            QVERIFY(write_file(inputs.back(), text.toUtf8()));
        }
        QVERIFY(QDir(files.path()).mkdir(u"out"_s));
        const QString out = files.filePath(u"out"_s);

        RecordingDialogs dialogs;
        run_translation({u"es"_s, inputs, out}, *client, dialogs);
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes[0].title, u"Translation Error"_s);
        QVERIFY2(dialogs.boxes[0].text.contains(u"eng-spa"_s) &&
                     dialogs.boxes[0].text.contains(u"not its text's own"_s),
                 qPrintable(dialogs.boxes[0].text));
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList());

        // The other files, each alone in its batch and all at once: each gets its own words.
        run_translation({u"es"_s, inputs.mid(1), out}, *client, dialogs);
        QCOMPARE(dialogs.boxes.last().title, u"Success"_s);
        for (qsizetype i = 1; i < texts.size(); ++i) {
            QCOMPARE(QString::fromUtf8(read_file(out + u"/in-%1.txt"_s.arg(i + 1))),
                     reference(texts[i]));
        }

        // Nor does a text dropped on its way leave its tail to the next one.
        client->translate_ahead(texts[0], u"es"_s);
        client->forget_ahead();
        QCOMPARE(translate_or_fail(*client, texts[1], u"es"_s), reference(texts[1]));
    }

    void slow_is_not_stalled_data() {
        QTest::addColumn<QList<Look>>("looks");  // at a stage that holds a text of 1 KiB from 0 on
        QTest::addColumn<StageWatch::Verdict>("verdict");
        QTest::addColumn<int>("cpu_seconds");  // the bound: as many for the text and a KiB
        using V = StageWatch::Verdict;
        const auto every_second = [](int seconds, const Look& look) {
            QList<Look> looks;
            for (int second = 1; second <= seconds; ++second) {
                looks.append(look);
                looks.back().at = second * 1s;
            }
            return looks;
        };
        const Look idle{0s, 0ms, false, false, false, false};
        QTest::newRow("quiet, short of the stall time")
            << every_second(9, idle) << V::working << 60;
        QTest::newRow("quiet for the stall time") << every_second(10, idle) << V::stalled << 60;
        Look waits = idle;
        waits.waits_on_chain = true;
        QTest::newRow("quiet, waiting for the stage before it")
            << every_second(30, waits) << V::working << 60;
        QList<Look> busy_machine = every_second(100, idle);
        for (Look& look : busy_machine) look.runnable = look.at % 10s == 0s;
        QTest::newRow("ready to run, every ten seconds") << busy_machine << V::working << 60;
        Look working = idle;
        working.cpu_used = 1s;
        QTest::newRow("75 s of processor time on a short text")
            << every_second(75, working) << V::working << 60;
        QTest::newRow("over the processor time for the text")
            << every_second(4, working) << V::over_cpu << 1;
        Look writing = idle;
        writing.moved_bytes = true;
        QTest::newRow("no processor time to be read, but answering")
            << every_second(30, writing) << V::working << 60;
        Look disk = idle;
        disk.waiting_for_disk = true;
        QTest::newRow("waiting for the disk, a while")
            << every_second(50, disk) << V::working << 60;
        QTest::newRow("waiting for the disk, past its bound")
            << every_second(75, disk) << V::stalled << 60;
        QTest::newRow("the chain away for longer than the stall time")
            << QList<Look>{{1s, 0ms, false, false, false, false},
                           {30s, 0ms, false, false, false, false},
                           {31s, 0ms, false, false, false, false}}
            << V::working << 60;
    }
    void slow_is_not_stalled() {
        QFETCH(QList<Look>, looks);
        QFETCH(StageWatch::Verdict, verdict);
        QFETCH(int, cpu_seconds);
        const std::chrono::seconds cpu(cpu_seconds);
        const StageWatch::Clock::time_point start;
        StageWatch watch({10s, cpu, cpu, 1s, 60s}, 1000, start);
        StageWatch::Verdict last = StageWatch::Verdict::working;
        for (const Look& look : looks) {
            last = watch.look(start + look.at, {look.cpu_used, look.runnable, look.waiting_for_disk,
                                                look.moved_bytes, look.waits_on_chain});
            if (last != StageWatch::Verdict::working) break;
        }
        QCOMPARE(last, verdict);
    }

    // An answer that is its own but fails its checks, while the next ones wait behind it: they
    // go through a fresh pipeline, and nothing of the one retired reaches anybody.
    void a_text_that_fails_its_checks_leaves_the_next_their_own() {
        DataFolder data;
        QVERIFY(data.add_eng_spa_with_stage(
            "exec perl -0 -pe 'BEGIN { $| = 1 } s/Herrero/Herrero\\n/'"));
        EmbeddedApertiumSettings settings = in_folder(data);
        settings.pipelines_per_pair = 1;
        auto client = embedded(settings);
        const QStringList texts{u"Mr Smith is here.\n"_s, u"The dog runs in the park.\n"_s,
                                u"We eat bread.\n"_s, u"The house is big.\n"_s};
        for (const QString& text : texts) client->translate_ahead(text, u"es"_s);
        const QString failure = failure_of(*client, texts[0], u"es"_s);
        QVERIFY2(failure.contains(u"eng-spa"_s) && failure.contains(u"2 lines for a text of 1"_s),
                 qPrintable(failure));
        for (const QString& text : texts.mid(1))
            QCOMPARE(translate_or_fail(*client, text, u"es"_s), reference(text));
    }

    // An analyser that answers and then fails, while another is still reading, was counted
    // twice, and the judging went on without the other language.
    void each_reader_is_counted_once() {
        DataFolder data;
        QVERIFY(data.add_script_pair(u"aaa-bbb"_s,
                                     "exec perl -0 -ne 'BEGIN { $| = 1 } print; sleep 1; exit 3'"));
        QVERIFY(data.add_script_pair(u"ccc-bbb"_s, "sleep 3\nexec cat"));
        const auto mode = [&](const QString& name) {
            return apertium::Mode{name, name.first(3), u"bbb"_s,
                                  data.file(u"modes/"_s + name + u".mode"_s)};
        };
        const EmbeddedApertiumSettings settings;
        ApertiumReaders readers(settings.watch_limits(), settings.judging_memory);
        const std::vector<std::optional<QStringList>> unknown = readers.unknown_words(
            {{u"aaa"_s, {mode(u"aaa-bbb"_s)}}, {u"ccc"_s, {mode(u"ccc-bbb"_s)}}},
            u"Some words to read"_s);
        QCOMPARE(unknown.size(), size_t{2});
        QCOMPARE(unknown[0], std::optional<QStringList>(QStringList()));
        QCOMPARE(unknown[1], std::optional<QStringList>(QStringList()));
    }

    // The languages' analysers stay loaded for the texts after the one they read: each starts
    // once for any number of texts. Past the bound, those used longest ago go, and never those
    // the next text will likely need.
    void readers_are_kept_within_their_bound() {
        DataFolder data;
        const QString starts = data.file(u"starts"_s);
        const auto mode = [&](const QString& name) {
            return apertium::Mode{name, name.first(3), u"bbb"_s,
                                  data.file(u"modes/"_s + name + u".mode"_s)};
        };
        std::vector<ApertiumReaders::Language> languages;
        for (const QString& name : {u"aaa-bbb"_s, u"ccc-bbb"_s, u"ddd-bbb"_s}) {
            QVERIFY(data.add_script_pair(name, "echo " + name.first(3).toUtf8() + " >> '" +
                                                   starts.toUtf8() + "'\nexec cat"));
            languages.push_back({name.first(3), {mode(name)}});
        }
        // In any order: the readers a text needs start side by side.
        const auto started = [&] {
            QStringList languages_started =
                QString::fromUtf8(read_file(starts)).split(u'\n', Qt::SkipEmptyParts);
            languages_started.sort();
            return languages_started;
        };
        const EmbeddedApertiumSettings settings;
        const qint64 each = ApertiumReaders::estimated_memory(languages[0].pairs[0]);
        QVERIFY(each > 0);
        // Room for two.
        ApertiumReaders readers(settings.watch_limits(), 2 * each + each / 2);
        for (int text = 0; text < 5; ++text) {
            QCOMPARE(readers.unknown_words({languages[0], languages[1]}, u"Some words"_s).size(),
                     size_t{2});
            readers.make_room({});
        }
        QCOMPARE(started(), (QStringList{u"aaa"_s, u"ccc"_s}));
        QCOMPARE(readers.running(), 2);
        // A third: the one used longest ago goes, unless the next text wants it.
        QVERIFY(readers.unknown_words({languages[1]}, u"Some words"_s).front());
        QVERIFY(readers.unknown_words({languages[2]}, u"Some words"_s).front());
        readers.make_room({u"ddd"_s});
        QCOMPARE(readers.running(), 2);
        QVERIFY(readers.memory() <= 2 * each + each / 2);
        QVERIFY(readers.unknown_words({languages[1], languages[2]}, u"Some words"_s).front());
        QCOMPARE(started(), (QStringList{u"aaa"_s, u"ccc"_s, u"ddd"_s}));
        // With no room at all, only the wanted stay.
        ApertiumReaders no_room(settings.watch_limits(), 0);
        QVERIFY(no_room.unknown_words(languages, u"Some words"_s).front());
        no_room.make_room({u"ccc"_s});
        QCOMPARE(no_room.running(), 1);
    }

    void a_stage_that_stopped_working_fails_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("small_processor_bound");
        QTest::addColumn<QStringList>("described_by");
        QTest::newRow("sleeps for ever, the stated time")
            << "echo 'waiting for a lock' >&2; exec sleep 100000"_ba << false
            << QStringList{u"eng-spa"_s, u"stopped working"_s, u"10 seconds"_s,
                           u"waiting for a lock"_s};
        QTest::newRow("works for ever") << "exec perl -e '1 while 1'"_ba << true
                                        << QStringList{u"eng-spa"_s, u"processor time"_s};
    }
    void a_stage_that_stopped_working_fails() {
        QFETCH(QByteArray, script);
        QFETCH(bool, small_processor_bound);
        QFETCH(QStringList, described_by);
        DataFolder data;
        QVERIFY(data.add_eng_spa_with_stage(script));
        EmbeddedApertiumSettings settings;
        settings.data_folder = data.path();
        if (small_processor_bound) settings.cpu_time_base = settings.cpu_time_per_kib = 1s;
        const QString failure = failure_of(*embedded(settings), u"The dog runs.\n"_s, u"es"_s);
        for (const QString& words : described_by)
            QVERIFY2(failure.contains(words), qPrintable(failure));
        QTRY_VERIFY(children_of_this_process().isEmpty());
    }
};

FT_TEST_GUILESS_MAIN_IN_SHARDS(TestApertiumPipelines)
#include "test_apertium_pipelines.moc"
