// SPDX-License-Identifier: MIT
#include "fake_translation_client.h"
#include "file_helpers.h"
#include "recording_dialogs.h"
#include "translation_run.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Files on file systems that fail: a full one, a read-only one, and inputs too big to be
// careless with. Every failure names the file, and nothing written or chosen is damaged.
class TestFileFaults : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so no box, answer or file carries over from the last one.
    // Replacing m_dir deletes the former folder, which cleanup has to have unmounted by then.
    void init() {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        m_client = FakeTranslationClient();
        m_dialogs = RecordingDialogs();
    }
    void cleanup() {
        // QtTest runs cleanup after failed and skipped functions too. The mount has to go before
        // m_dir is replaced or destroyed, because a folder in use as a mount point cannot be
        // removed.
        if (!m_mounted.isEmpty()) QProcess::execute(u"umount"_s, {m_mounted});
        m_mounted.clear();
    }

    void full_file_system_keeps_earlier_outputs_and_leaves_no_scrap() {
        const QString small = mount_small_file_system(u"rw"_s);
        if (small.isEmpty()) return;  // skipped or failed
        const QStringList inputs{m_dir->filePath(u"a.txt"_s), m_dir->filePath(u"b.txt"_s),
                                 m_dir->filePath(u"c.txt"_s)};
        QVERIFY(write_file(inputs[0], "short"_ba));
        QVERIFY(write_file(inputs[1], "long"_ba));
        QVERIFY(write_file(inputs[2], "short"_ba));
        QVERIFY(write_file(small + u"/b.txt"_s, "older b"_ba));
        // The answer for "long" is 200 * 1024 = 204800 one-byte characters, over three times the
        // 65536 bytes of the mount, while "SHORT" takes 5. So a.txt fits and b.txt runs out of
        // space.
        m_client.answer = [](const QString& text) {
            return text == "long"_L1 ? QString(200 * 1024, u'x') : text.toUpper();
        };
        run_translation({u"es"_s, inputs, small}, m_client, m_dialogs);
        expect_file_error_naming(small + u"/b.txt"_s);
        QCOMPARE(read_file(small + u"/a.txt"_s), "SHORT"_ba);
        QCOMPARE(read_file(small + u"/b.txt"_s), "older b"_ba);
        // No c.txt here means the run stopped at b.txt. Hidden files are listed as well, so a
        // temporary file with a leading dot would show.
        QCOMPARE(QDir(small).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"a.txt"_s, u"b.txt"_s}));
    }

    void full_file_system_in_the_inputs_folder_keeps_every_input() {
        const QString small = mount_small_file_system(u"rw"_s);
        if (small.isEmpty()) return;  // skipped or failed
        QStringList inputs;
        for (const QString& name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}) {
            // Each file holds its own name as its text, which lets the answer below pick out b.txt
            // by what it is given.
            QVERIFY(write_file(small + u'/' + name, name.toUtf8()));
            inputs.append(small + u'/' + name);
        }
        m_client.answer = [](const QString& text) {
            return text == "b.txt"_L1 ? QString(200 * 1024, u'x') : text.toUpper();
        };
        // The inputs' folder is also the output folder, so each translation replaces its own input
        // and a failed write puts the only copy at stake.
        run_translation({u"es"_s, inputs, small}, m_client, m_dialogs);
        expect_file_error_naming(inputs[1]);
        QCOMPARE(read_file(inputs[0]), "A.TXT"_ba);
        QCOMPARE(read_file(inputs[1]), "b.txt"_ba);
        QCOMPARE(read_file(inputs[2]), "c.txt"_ba);
        QCOMPARE(QDir(small).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    void read_only_file_system() {
        const QString read_only = mount_small_file_system(u"ro"_s);
        if (read_only.isEmpty()) return;  // skipped or failed
        const QString input = m_dir->filePath(u"a.txt"_s);
        QVERIFY(write_file(input, "text"_ba));
        // The input lies outside the mount and can be read, so the failure comes from writing the
        // output.
        run_translation({u"es"_s, {input}, read_only}, m_client, m_dialogs);
        expect_file_error_naming(read_only + u"/a.txt"_s);
    }

    void huge_input_is_read_and_written_whole() {
        QByteArray line =
            "The quick brown fox jumps over the lazy dog, \xc3\xa9t\xc3\xa9 \xe2\x82\xac.\n"_ba;
        // A line is 56 bytes, so 104857600 / 56 + 1 = 1872458 lines make 104857648 bytes, just
        // over 100 MB. Its two- and three-byte characters would show a read that cut through one.
        QByteArray content = line.repeated(100 * 1024 * 1024 / line.size() + 1);
        const QString path = m_dir->filePath(u"huge.txt"_s);
        QVERIFY(write_file(path, content));
        m_client.answer = [](const QString& text) { return text; };
        QVERIFY(QDir(m_dir->path()).mkpath(u"out"_s));
        run_translation({u"es"_s, {path}, m_dir->filePath(u"out"_s)}, m_client, m_dialogs);
        // value(0) gives an empty box when none was recorded, so that case fails the comparison
        // instead of reading out of range.
        QCOMPARE(m_dialogs.boxes.value(0).title, u"Success"_s);
        QCOMPARE(m_client.calls.size(), 1);
        QVERIFY(read_file(m_dir->filePath(u"out/huge.txt"_s)) == content);
    }

private:
    // A 64 KB tmpfs inside the test folder, mounted rw or ro; skips where mounting is not allowed.
    // Empty when it skipped or failed the test, which the caller then ends.
    QString mount_small_file_system(const QString& mode) {
        const QString point = m_dir->filePath(u"small"_s);
        if (!QDir().mkpath(point)) {
            // QFAIL and QSKIP return without a value, which a function returning a QString cannot
            // do, so the functions behind them are called directly.
            QTest::qFail("could not make the mount point", __FILE__, __LINE__);
            return {};
        }
        QProcess mount;
        mount.start(u"mount"_s,
                    {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k,"_s + mode, u"tmpfs"_s, point});
        // waitForFinished is also false when mount could not be started. The exit code means
        // something only after a normal exit, so that is checked first.
        if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit ||
            mount.exitCode() != 0) {
            QTest::qSkip(
                qPrintable(
                    u"mounting a small file system needs root and a kernel that allows it: "_s +
                    QString::fromLocal8Bit(mount.readAllStandardError()).trimmed() +
                    mount.errorString()),
                __FILE__, __LINE__);
            return {};
        }
        // Set only once the mount has succeeded, so cleanup does not try to unmount a plain
        // folder.
        m_mounted = point;
        return point;
    }

    void expect_file_error_naming(const QString& path) {
        // The count comes first to keep boxes[0] in range. A failed check returns from this helper
        // only: the test is marked as failed, but the caller goes on.
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].title, u"File Error"_s);
        QVERIFY2(m_dialogs.boxes[0].text.contains(QDir::toNativeSeparators(path)),
                 qPrintable(m_dialogs.boxes[0].text));
    }

    std::optional<QTemporaryDir> m_dir;
    QString m_mounted;
    FakeTranslationClient m_client;
    RecordingDialogs m_dialogs;
};

QTEST_GUILESS_MAIN(TestFileFaults)
#include "test_file_faults.moc"
