// SPDX-License-Identifier: MIT
#include "batch_end.h"
#include "fake_translation_client.h"
#include "file_helpers.h"
#include "recording_dialogs.h"
#include "taskbar/taskbar_progress.h"
#include "translation_run.h"

#include <unistd.h>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;
using Box = RecordingDialogs::Box;

namespace {

// Runs whole translation batches against a fake client and recorded dialogs, with real files in a
// temporary folder. Each test writes its inputs, sets how the fake client answers or fails, calls
// the run helper, and then compares the boxes shown, the texts the client was given and the bytes
// left on disk. The folder, client and dialogs are members shared by all tests, and init renews
// them before each test and each data row. A batch that fails must stop at the failing file, keep
// what was written before it and leave older outputs as they were.
const Box success{Box::Information, u"Success"_s, u"Files translated successfully."_s};
// Boxes are compared whole, kind, title and text, so a change of wording in the program must be
// made here too.
const Box invalid_language{Box::Error, u"Invalid Language"_s,
                           u"Please enter a valid language code."_s};

// How each batch's end was told, with the boxes shown by then: "translated N" or "failed TITLE".
class RecordingBatchEnd final : public BatchEnd {
public:
    explicit RecordingBatchEnd(const RecordingDialogs& dialogs) : m_dialogs(dialogs) {}
    void translated(qsizetype files) override { tell(u"translated %1"_s.arg(files)); }
    void failed(const QString& title) override { tell(u"failed "_s + title); }

    QStringList told;
    qsizetype boxes_before = -1;  // the boxes shown when it was last told

private:
    void tell(const QString& how) {
        told.append(how);
        boxes_before = m_dialogs.boxes.size();
    }
    const RecordingDialogs& m_dialogs;
};

class NoTaskbar final : public TaskbarProgress {
public:
    void show_progress(double) override {}
    void hide_progress() override {}
};

}  // namespace

class TestTranslationRun : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test and every data row, and a failed check here keeps that
    // test from running.
    void init() {
        // Emplacing destroys the previous QTemporaryDir, which removes its folder, before a new
        // one is made.
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath(u"in"_s));
        QVERIFY(QDir(m_dir->path()).mkpath(u"out"_s));
        // A fresh client also drops any answer function left by the last test, which may refer to
        // that test's local variables.
        m_client = FakeTranslationClient();
        m_dialogs = RecordingDialogs();
    }

    void translates_each_file_in_order() {
        QVERIFY(write_file(in(u"b.txt"_s), "second\n"_ba));
        QVERIFY(write_file(in(u"a.txt"_s), "first"_ba));
        QVERIFY(write_file(in(u"notes.md"_s), "third"_ba));
        // The old output is longer than the new one, so writing over it without cutting it off
        // would leave a tail behind FIRST.
        QVERIFY(write_file(out(u"a.txt"_s), "an older translation that is longer"_ba));
        // The inputs are deliberately not in alphabetical order: b, a, notes shows that the order
        // of the list counts.
        run(u"  FR \t"_s, {in(u"b.txt"_s), in(u"a.txt"_s), in(u"notes.md"_s)});
        QCOMPARE(m_dialogs.boxes, QList<Box>{success});
        QCOMPARE(m_client.calls.size(), 3);
        QCOMPARE(m_client.calls[0].text, u"second\n"_s);
        QCOMPARE(m_client.calls[1].text, u"first"_s);
        QCOMPARE(m_client.calls[2].text, u"third"_s);
        for (const auto& call : std::as_const(m_client.calls))
            QCOMPARE(call.target_language, u"fr"_s);
        QCOMPARE(read_file(out(u"b.txt"_s)), "SECOND\n"_ba);
        QCOMPARE(read_file(out(u"a.txt"_s)), "FIRST"_ba);
        QCOMPARE(read_file(out(u"notes.md"_s)), "THIRD"_ba);
    }

    void language_name_is_sent_as_typed_lower_case() {
        QVERIFY(write_file(in(u"a.txt"_s), "x"_ba));
        run(u"German"_s, {in(u"a.txt"_s)});
        QCOMPARE(m_dialogs.boxes, QList<Box>{success});
        QCOMPARE(m_client.calls.at(0).target_language, u"german"_s);
    }

    void invalid_language_touches_nothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("with_files");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("blank") << u" \u3000\t"_s << true;
        QTest::newRow("unknown") << u"klingon"_s << true;
        QTest::newRow("code with inner blank") << u"e s"_s << true;
        // With no files a run would otherwise succeed at once, so this row shows that the language
        // check comes first.
        QTest::newRow("no files chosen") << u"xx"_s << false;
    }
    void invalid_language_touches_nothing() {
        QFETCH(QString, typed);
        QFETCH(bool, with_files);
        if (with_files) QVERIFY(write_file(in(u"a.txt"_s), "x"_ba));
        // The language is checked even before the folder.
        run(typed, with_files ? QStringList{in(u"a.txt"_s)} : QStringList{}, u""_s);
        QCOMPARE(m_dialogs.boxes, QList<Box>{invalid_language});
        QVERIFY(m_client.calls.isEmpty());
        // The helper read_file answers <missing> for a file that is not there, which lets one
        // comparison serve both kinds of row.
        QCOMPARE(read_file(in(u"a.txt"_s)), with_files ? "x"_ba : "<missing>"_ba);
    }

    void no_files_is_success_at_once() {
        // Neither files nor a folder are given: the folder is only demanded when there is
        // something to write.
        run(u"es"_s, {}, QString());
        QCOMPARE(m_dialogs.boxes, QList<Box>{success});
        QVERIFY(m_client.calls.isEmpty());
    }

    void files_without_output_folder_are_refused() {
        QVERIFY(write_file(in(u"a.txt"_s), "x"_ba));
        run(u"es"_s, {in(u"a.txt"_s)}, QString());
        QCOMPARE(m_dialogs.boxes, (QList<Box>{{Box::Error, u"No Output Folder"_s,
                                               u"Please select an output folder."_s}}));
        QVERIFY(m_client.calls.isEmpty());
    }

    void translation_failure_ends_the_batch() {
        QVERIFY(write_file(out(u"b.txt"_s), "older b"_ba));
        QVERIFY(write_file(in(u"a.txt"_s), "one"_ba));
        QVERIFY(write_file(in(u"b.txt"_s), "FAIL"_ba));
        QVERIFY(write_file(in(u"c.txt"_s), "three"_ba));
        m_client.fail_marker = u"FAIL"_s;
        run(u"es"_s, {in(u"a.txt"_s), in(u"b.txt"_s), in(u"c.txt"_s)});
        QCOMPARE(m_dialogs.boxes,
                 (QList<Box>{{Box::Error, u"Translation Error"_s, m_client.failure}}));
        // The client is asked for a.txt and b.txt only; the failure on b.txt ends the batch before
        // the turn of c.txt.
        QCOMPARE(m_client.calls.size(), 2);
        QCOMPARE(m_client.ahead.size(), 3);  // the third was under way, and is forgotten
        QCOMPARE(m_client.forgotten, 1);
        QCOMPARE(read_file(out(u"a.txt"_s)), "ONE"_ba);
        // The older translation survives, so an output may not be opened for writing until its
        // translation has arrived.
        QCOMPARE(read_file(out(u"b.txt"_s)), "older b"_ba);
        QCOMPARE(read_file(out(u"c.txt"_s)), "<missing>"_ba);
    }

    void empty_description_is_shown_as_it_is() {
        m_client.fail_marker = u"FAIL"_s;
        // An empty failure text must still count as a failure: the error box appears, with nothing
        // in it.
        m_client.failure = QString();
        QVERIFY(write_file(in(u"a.txt"_s), "FAIL"_ba));
        run(u"es"_s, {in(u"a.txt"_s)});
        QCOMPARE(m_dialogs.boxes, (QList<Box>{{Box::Error, u"Translation Error"_s, QString()}}));
    }

    void text_reaches_client_with_lf_and_bom() {
        // One file mixes CR LF and a lone CR behind a byte-order mark. The client must see three
        // LFs, and the mark as U+FEFF in front.
        QVERIFY(write_file(in(u"a.txt"_s), "\xef\xbb\xbfone\r\ntwo\rthree\r\n"_ba));
        QVERIFY(write_file(in(u"e.txt"_s), ""_ba));
        run(u"es"_s, {in(u"a.txt"_s), in(u"e.txt"_s)});
        QCOMPARE(m_client.calls.at(0).text, u"\ufeffone\ntwo\nthree\n"_s);
        QCOMPARE(m_client.calls.at(1).text, QString());  // an empty file is still asked for
        QCOMPARE(read_file(out(u"e.txt"_s)), ""_ba);
        QCOMPARE(m_dialogs.boxes, QList<Box>{success});
    }

    // Each row swaps the second of three inputs or the output folder. Where the folder is at
    // fault, a.txt already fails at its own writing, so the second input is never reached and
    // first_written is false.
    void file_faults_end_the_run_with_a_file_error_data() {
        QTest::addColumn<QString>("second_input");  // relative to the test folder
        QTest::addColumn<QString>("output_folder");
        QTest::addColumn<QString>("named");  // the file the box must name
        QTest::addColumn<bool>("first_written");
        QTest::newRow("input missing") << u"in/gone.txt"_s << u"out"_s << u"in/gone.txt"_s << true;
        QTest::newRow("input is a folder")
            << u"in/folder.txt"_s << u"out"_s << u"in/folder.txt"_s << true;
        QTest::newRow("input not UTF-8")
            << u"in/latin1.txt"_s << u"out"_s << u"in/latin1.txt"_s << true;
        QTest::newRow("output folder missing")
            << u"in/b.txt"_s << u"nowhere"_s << u"nowhere/a.txt"_s << false;
        QTest::newRow("output folder is a file")
            << u"in/b.txt"_s << u"in/b.txt"_s << u"in/b.txt/a.txt"_s << false;
        // Reading and translating go well here; the fault comes when the answer is turned into
        // bytes, so the box names the output, not the input.
        QTest::newRow("text cannot be encoded")
            << u"in/lone.txt"_s << u"out"_s << u"out/lone.txt"_s << true;
    }
    void file_faults_end_the_run_with_a_file_error() {
        QFETCH(QString, second_input);
        QFETCH(QString, output_folder);
        QFETCH(QString, named);
        QFETCH(bool, first_written);
        // This makes a folder whose name ends in .txt, for the row where the input exists but
        // cannot be read as a file.
        QVERIFY(QDir(m_dir->path()).mkpath(u"in/folder.txt"_s));
        QVERIFY(write_file(in(u"latin1.txt"_s), "caf\xe9"_ba));
        QVERIFY(write_file(in(u"b.txt"_s), "b"_ba));
        QVERIFY(write_file(in(u"lone.txt"_s), "LONE"_ba));
        QVERIFY(write_file(in(u"a.txt"_s), "a"_ba));
        QVERIFY(write_file(in(u"c.txt"_s), "c"_ba));
        QVERIFY(write_file(out(u"lone.txt"_s), "older lone"_ba));
        m_client.answer = [](const QString& text) {
            // A lone surrogate is a possible QString but has no UTF-8 form. Other texts are
            // answered in capitals, as usual.
            return text == "LONE"_L1 ? QString(QChar(0xD800)) : text.toUpper();
        };

        run(u"es"_s, {in(u"a.txt"_s), m_dir->filePath(second_input), in(u"c.txt"_s)},
            m_dir->filePath(output_folder));
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].title, u"File Error"_s);
        // The box shows paths with the platform's separators, so the expected path is converted
        // before the search.
        QVERIFY2(m_dialogs.boxes[0].text.contains(QDir::toNativeSeparators(m_dir->filePath(named))),
                 qPrintable(m_dialogs.boxes[0].text));
        QCOMPARE(read_file(out(u"a.txt"_s)), first_written ? "A"_ba : "<missing>"_ba);
        QCOMPARE(read_file(out(u"c.txt"_s)), "<missing>"_ba);
        QCOMPARE(read_file(out(u"lone.txt"_s)), "older lone"_ba);
        // The older lone.txt is always in this folder, and a.txt joins it when the first file was
        // written, hence 2 or 1. Hidden files are counted so that a leftover with a dotted name
        // would show.
        QCOMPARE(QDir(m_dir->filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden).size(),
                 first_written ? 2 : 1);  // no temporary file left behind
    }

    void output_into_the_inputs_folder() {
        // Each pass adds one mark, so the content tells how often a file was translated: a, then
        // a!, then a!!.
        m_client.answer = [](const QString& text) { return text + u'!'; };
        QVERIFY(write_file(in(u"a.txt"_s), "a"_ba));
        QVERIFY(write_file(in(u"b.txt"_s), "b"_ba));
        const QStringList inputs{in(u"a.txt"_s), in(u"b.txt"_s)};
        run(u"es"_s, inputs, m_dir->filePath(u"in"_s));
        QCOMPARE(read_file(inputs[0]), "a!"_ba);
        QCOMPARE(read_file(inputs[1]), "b!"_ba);
        // A second press translates what the first one wrote.
        run(u"es"_s, inputs, m_dir->filePath(u"in"_s));
        QCOMPARE(read_file(inputs[0]), "a!!"_ba);
        QCOMPARE(m_dialogs.boxes, (QList<Box>{success, success}));
    }

    void a_file_written_before_its_turn_is_read_at_its_turn() {
        QVERIFY(write_file(in(u"a.txt"_s), "one"_ba));
        QVERIFY(write_file(in(u"b.txt"_s), "two"_ba));
        QVERIFY(write_file(out(u"a.txt"_s), "stale"_ba));
        // The third input is the output of the first. Read too early it would give "stale"; at its
        // turn it holds ONE. The missing c.txt must not end the run before the three others are
        // done.
        run(u"es"_s, {in(u"a.txt"_s), in(u"b.txt"_s), out(u"a.txt"_s), in(u"c.txt"_s)});
        // Told ahead in order, the third once the first one's output is written.
        QCOMPARE(m_client.ahead.size(), 3);
        QCOMPARE(m_client.ahead[0].text, u"one"_s);
        QCOMPARE(m_client.ahead[1].text, u"two"_s);
        // Reading ahead has to pause at a file that an earlier input will still write.
        QCOMPARE(m_client.ahead[2].text, u"ONE"_s);
        QCOMPARE(m_client.calls.size(), 3);
        QCOMPARE(m_client.calls[2].text, u"ONE"_s);
        QCOMPARE(m_dialogs.boxes.at(0).title, u"File Error"_s);  // c.txt, at its turn
        QCOMPARE(m_client.forgotten, 1);
    }

    // On a disk that ignores case, "out/A.txt" is the output "out/a.txt"; a hard link is another
    // name for one file on any disk.
    void a_file_written_before_its_turn_under_another_name_is_read_at_its_turn() {
        QVERIFY(write_file(in(u"a.txt"_s), "one"_ba));
        QVERIFY(write_file(in(u"b.txt"_s), "two"_ba));
        QVERIFY(write_file(out(u"a.txt"_s), "stale"_ba));
        QVERIFY(QDir(m_dir->path()).mkpath(u"elsewhere"_s));
        const QString other_name = m_dir->filePath(u"elsewhere/A.txt"_s);
        // The hard link gives the coming output a second path, so comparing path strings alone
        // would not show that the third input is that same file.
        QVERIFY2(::link(QFile::encodeName(out(u"a.txt"_s)).constData(),
                        QFile::encodeName(other_name).constData()) == 0,
                 strerror(errno));
        // A value of -1 means no call yet; only the first call records the count, and later ones
        // leave it alone.
        qsizetype told_before_first_call = -1;
        m_client.answer = [&](const QString& text) {
            if (told_before_first_call < 0) told_before_first_call = m_client.ahead.size();
            return text.toUpper();
        };
        run(u"es"_s, {in(u"a.txt"_s), in(u"b.txt"_s), other_name});
        QCOMPARE(m_dialogs.boxes, QList<Box>{success});
        QCOMPARE(told_before_first_call, 2);  // not the third, which a.txt's output may change
        // The third file is still translated, only later: being held back must not drop it from
        // the batch.
        QCOMPARE(m_client.calls.size(), 3);
    }

    // Two outputs of one file under two names (on a disk that ignores case, "out/a.txt" and
    // "out/A.txt"; here a symbolic link), and an input, further on than the files read ahead,
    // that is that file: the first output changes its size, the second its text, so it is read
    // at its turn, not after the first.
    void a_file_two_outputs_write_is_read_at_its_turn() {
        QVERIFY(QDir(m_dir->path()).mkpath(u"in2"_s));
        QVERIFY(write_file(in(u"a.txt"_s), "one"_ba));
        QVERIFY(write_file(m_dir->filePath(u"in2/A.txt"_s), "second"_ba));
        QVERIFY(write_file(out(u"a.txt"_s), "stale"_ba));
        QVERIFY(QFile::link(u"a.txt"_s, out(u"A.txt"_s)));
        QStringList inputs{in(u"a.txt"_s), m_dir->filePath(u"in2/A.txt"_s)};
        for (int i = 0; i < 16; ++i) {
            inputs.append(in(u"%1.txt"_s.arg(i)));
            QVERIFY(write_file(inputs.back(), "x"_ba));
        }
        inputs.append(out(u"a.txt"_s));
        m_client.answer = [](const QString& text) { return text.toUpper(); };
        run(u"es"_s, inputs);
        QCOMPARE(m_dialogs.boxes, QList<Box>{success});
        QCOMPARE(m_client.calls.size(), inputs.size());
        QCOMPARE(m_client.calls.back().text, read_file(out(u"A.txt"_s)));
        QCOMPARE(m_client.calls.back().text, u"SECOND"_s);
    }

    void failure_in_the_inputs_folder_keeps_the_input() {
        // The answer is a lone low surrogate, which cannot be encoded, so the run fails after
        // translation, at the moment of writing.
        m_client.answer = [](const QString&) { return QString(QChar(0xDC00)); };
        QVERIFY(write_file(in(u"a.txt"_s), "precious"_ba));
        const QStringList inputs{in(u"a.txt"_s)};
        run(u"es"_s, inputs, m_dir->filePath(u"in"_s));
        QCOMPARE(m_dialogs.boxes.at(0).title, u"File Error"_s);
        // Input and output are one file here, so a write that emptied it before encoding would
        // destroy the only copy.
        QCOMPARE(read_file(inputs[0]), "precious"_ba);
        QCOMPARE(QDir(m_dir->filePath(u"in"_s)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"a.txt"_s});
    }

    // Only a batch that was taken on tells its end, once, with its box's title, before the box.
    void batch_end_is_told_before_its_box_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("files");  // in in/; "missing.txt" is not written
        QTest::addColumn<bool>("output_folder");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("told");  // empty: nothing
        const QStringList two{u"a.txt"_s, u"b.txt"_s};
        QTest::newRow("two files") << u"es"_s << two << true << u"Success"_s << u"translated 2"_s;
        QTest::newRow("one file") << u"es"_s << QStringList{u"a.txt"_s} << true << u"Success"_s
                                  << u"translated 1"_s;
        QTest::newRow("no files") << u"es"_s << QStringList() << false << u"Success"_s
                                  << u"translated 0"_s;
        QTest::newRow("translation error")
            << u"es"_s << QStringList{u"a.txt"_s, u"fail.txt"_s} << true << u"Translation Error"_s
            << u"failed Translation Error"_s;
        QTest::newRow("file error") << u"es"_s << QStringList{u"a.txt"_s, u"missing.txt"_s} << true
                                    << u"File Error"_s << u"failed File Error"_s;
        QTest::newRow("invalid language")
            << u"klingon"_s << two << true << u"Invalid Language"_s << QString();
        QTest::newRow("no output folder")
            << u"es"_s << two << false << u"No Output Folder"_s << QString();
    }
    void batch_end_is_told_before_its_box() {
        QFETCH(QString, language);
        QFETCH(QStringList, files);
        QFETCH(bool, output_folder);
        QFETCH(QString, box);
        QFETCH(QString, told);
        QStringList inputs;
        for (const QString& file : std::as_const(files)) {
            if (file != "missing.txt"_L1) QVERIFY(write_file(in(file), file.toUtf8()));
            inputs.append(in(file));
        }
        m_client.fail_marker = u"fail"_s;
        RecordingBatchEnd batch_end(m_dialogs);
        NoTaskbar taskbar;
        run_translation({language, inputs, output_folder ? m_dir->filePath(u"out"_s) : QString()},
                        m_client, m_dialogs, taskbar, batch_end);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].title, box);
        QCOMPARE(batch_end.told, told.isEmpty() ? QStringList() : QStringList{told});
        if (!told.isEmpty()) QCOMPARE(batch_end.boxes_before, 0);
    }

private:
    // Leaving out the folder means the usual out folder. An empty QString is still a given value
    // and reaches the run as an empty folder, which the tests for a missing folder depend on.
    void run(const QString& typed, const QStringList& inputs,
             std::optional<QString> folder = std::nullopt) {
        run_translation({typed, inputs, folder.value_or(m_dir->filePath(u"out"_s))}, m_client,
                        m_dialogs);
    }
    QString in(const QString& name) const { return m_dir->filePath(u"in/"_s + name); }
    QString out(const QString& name) const { return m_dir->filePath(u"out/"_s + name); }

    // Optional because init builds a new folder for each test in place; it is empty until init has
    // run, so the path helpers below need init first.
    std::optional<QTemporaryDir> m_dir;
    FakeTranslationClient m_client;
    RecordingDialogs m_dialogs;
};

// Makes a main function with a QCoreApplication, so the tests need no display. The moc file
// included after it is needed because the class with Q_OBJECT is declared in a source file, not a
// header.
QTEST_GUILESS_MAIN(TestTranslationRun)
#include "test_translation_run.moc"
