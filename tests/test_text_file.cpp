// SPDX-License-Identifier: MIT
#include "file_helpers.h"
#include "text_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

bool file_time_set(const QString& path, const QDateTime& time) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) &&
           file.setFileTime(time, QFileDevice::FileModificationTime);
}

}  // namespace

class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_dir.emplace();  // a fresh folder for every case
        QVERIFY(m_dir->isValid());
    }

    void reads_bom_and_crlf() {
        const QString path = m_dir->filePath(u"in.txt"_s);
        QVERIFY(write_file(path, "\xef\xbb\xbfHello\r\nWorld\rEnd"_ba));
        QCOMPARE(read_text_file(path), "\xef\xbb\xbfHello\nWorld\nEnd"_ba);
    }

    // Checked strictly wherever the fault is, as a whole decoding checks: a stray or a missing
    // byte, a surrogate, an overlong form, past the first mebibyte too.
    void reads_what_is_utf8_and_nothing_else_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray long_start(1024 * 1024 + 3, 'a');
        QTest::newRow("four-byte character") << long_start + "\xf0\x9f\x98\x80\r\nend"_ba;
        QTest::newRow("byte-order mark within") << long_start + "\xef\xbb\xbf"_ba;
        QTest::newRow("a stray byte far in") << long_start + "\xff"_ba;
        QTest::newRow("a lone continuation byte") << long_start + "\x80\x80"_ba;
        QTest::newRow("a character cut off at the end") << long_start + "\xe2\x82"_ba;
        QTest::newRow("a surrogate's form") << "a\xed\xa0\x80"_ba;
        QTest::newRow("an overlong form") << "a\xc0\x80"_ba;
        QTest::newRow("beyond U+10FFFF") << "\xf4\x90\x80\x80"_ba;
    }
    void reads_what_is_utf8_and_nothing_else() {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir->filePath(u"large.txt"_s);
        QVERIFY(write_file(path, bytes));
        const std::optional<QString> whole = decode_utf8_strictly(bytes);
        if (!whole) {
            QVERIFY_THROWS_EXCEPTION(FileError, read_text_file(path));
            return;
        }
        QCOMPARE(read_text_file(path), with_lf_line_ends(*whole).toUtf8());
    }

    void read_failures_name_file_and_reason_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << u"missing.txt"_s << u"No such file"_s;
        QTest::newRow("folder") << u"folder.txt"_s << u"folder"_s;
        QTest::newRow("invalid UTF-8") << u"latin1.txt"_s << u"not valid UTF-8"_s;
    }
    void read_failures_name_file_and_reason() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QVERIFY(QDir(m_dir->path()).mkpath(u"folder.txt"_s));
        QVERIFY(write_file(m_dir->filePath(u"latin1.txt"_s), "caf\xe9"_ba));
        const QString path = m_dir->filePath(name);
        try {
            read_text_file(path);
            QFAIL("no error");
        } catch (const FileError& error) {
            QVERIFY2(error.description().contains(QDir::toNativeSeparators(path)),
                     qPrintable(error.description()));
            QVERIFY2(error.description().contains(reason), qPrintable(error.description()));
        }
    }

    void writes_utf8_without_bom_and_replaces() {
        const QString path = m_dir->filePath(u"out.txt"_s);
        QVERIFY(write_file(path, "an older and much longer content"_ba));
        write_text_file(path, u"\u00e9t\u00e9\nhiver\r"_s);
#ifdef Q_OS_WIN
        QCOMPARE(read_file(path), "\xc3\xa9t\xc3\xa9\r\nhiver\r"_ba);
#else
        QCOMPARE(read_file(path), "\xc3\xa9t\xc3\xa9\nhiver\r"_ba);
#endif
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"out.txt"_s});
    }

    // Replacing a file waits for the disk; one that holds the text already is left alone, even
    // where it could not be replaced, and one that differs only in a byte is replaced.
    void leaves_a_file_that_holds_the_text_as_it_is() {
        const QString path = m_dir->filePath(u"out.txt"_s);
        QVERIFY(write_file(path, "\xc3\xa9t\xc3\xa9"_ba));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        const QDateTime written = QDateTime::currentDateTime().addDays(-1);
        QVERIFY(file_time_set(path, written));
        write_text_file(path, u"\u00e9t\u00e9"_s);
        QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), written.toSecsSinceEpoch());

        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        for (const QString& text : {u"\u00e9t\u00e8"_s, u"\u00e9t\u00e9 "_s, u"\u00e9t"_s}) {
            write_text_file(path, text);
            QCOMPARE(read_file(path), text.toUtf8());
        }

        // A file of several megabytes, read a piece at a time: a byte that differs in any piece,
        // the first, a middle one or the last, is found.
        const QString large = QString(3 * 1024 * 1024 + 17, u'a');
        for (const qsizetype differs : {qsizetype(0), large.size() / 2, large.size() - 1}) {
            QByteArray other = large.toUtf8();
            other[differs] = 'b';
            QVERIFY(write_file(path, other));
            write_text_file(path, large);
            QCOMPARE(read_file(path), large.toUtf8());
        }
        QVERIFY(file_time_set(path, written));
        write_text_file(path, large);
        QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), written.toSecsSinceEpoch());
    }

    void text_without_utf8_form_keeps_existing_file_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("writable");
        QTest::newRow("surrogate pair") << u"a\U0001F600b"_s << true;
        QTest::newRow("high alone") << QString(QChar(0xD800)) << false;
        QTest::newRow("low alone") << (u"a"_s + QChar(0xDC00)) << false;
        QTest::newRow("high at end after pair") << (u"\U0001F600"_s + QChar(0xD83D)) << false;
        QTest::newRow("reversed pair") << (QString(QChar(0xDE00)) + QChar(0xD83D)) << false;
    }
    void text_without_utf8_form_keeps_existing_file() {
        QFETCH(QString, text);
        QFETCH(bool, writable);
        const QString path = m_dir->filePath(u"out.txt"_s);
        QVERIFY(write_file(path, "keep me"_ba));
        if (writable) {
            write_text_file(path, text);
            QCOMPARE(read_file(path), text.toUtf8());
        } else {
            QVERIFY_THROWS_EXCEPTION(FileError, write_text_file(path, text));
            QCOMPARE(read_file(path), "keep me"_ba);
            // The same character as the bytes an encoder that lets it through would make.
            QVERIFY_THROWS_EXCEPTION(FileError, write_text_file(path, "\xed\xa0\x80"_ba));
            QCOMPARE(read_file(path), "keep me"_ba);
        }
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"out.txt"_s});
    }

    void write_failures_name_file_data() {
        QTest::addColumn<QString>("relative");
        QTest::newRow("folder missing") << u"nowhere/out.txt"_s;
        QTest::newRow("folder is a file") << u"plain/out.txt"_s;
    }
    void write_failures_name_file() {
        QFETCH(QString, relative);
        QVERIFY(write_file(m_dir->filePath(u"plain"_s), "x"_ba));
        const QString path = m_dir->filePath(relative);
        try {
            write_text_file(path, u"text"_s);
            QFAIL("no error");
        } catch (const FileError& error) {
            QVERIFY2(error.description().contains(QDir::toNativeSeparators(path)),
                     qPrintable(error.description()));
        }
    }

private:
    std::optional<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestTextFile)
#include "test_text_file.moc"
