// SPDX-License-Identifier: MIT
#include "target_language.h"
#include "text_file.h"
#include "translation_run.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks the text rules a translation run relies on, by feeding fixed samples to free functions
// and comparing results exactly. Each slot whose name ends in _data fills a table before the test
// of the same name, which Qt Test then runs once per row. QFETCH finds a column by its name and
// type, so a change to either must be made in both slots. No state is shared between tests, and no
// file is touched: the paths are only strings.
class TestTextRules : public QObject {
    Q_OBJECT

private slots:
    void target_language_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("code with blanks") << u"  FR  "_s << u"fr"_s;
        QTest::newRow("name with capitals") << u"German"_s << u"german"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks only") << u" \t\n "_s << QString();
        // Trimming covers Unicode white space, not just ASCII blanks: U+00A0 in front and U+3000
        // behind both go.
        QTest::newRow("no-break and ideographic spaces") << u"\u00a0es\u3000"_s << u"es"_s;
        QTest::newRow("line and paragraph separators") << u"\u2028es\u2029\u0085"_s << u"es"_s;
        QTest::newRow("separator controls 1C..1F") << u"\u001c\u001des\u001e\u001f"_s << u"es"_s;
        // U+200B is not white space in Unicode, so it stays and the text is compared with it still
        // in front.
        QTest::newRow("zero width space is no white space") << u"\u200bes"_s << u"\u200bes"_s;
        QTest::newRow("inner blank kept")
            << u" Chinese (Simplified) "_s << u"chinese (simplified)"_s;
        // Lower-casing depends on position: the capital sigma that ends the word must become ς,
        // not σ.
        QTest::newRow("final sigma") << u"ΟΔΟΣ"_s << u"οδος"_s;
        // One character becomes two here, i and a combining dot, so the result cannot be assumed
        // to be as long as the input.
        QTest::newRow("dotted capital I lengthens") << u"İ"_s << u"i\u0307"_s;
        QTest::newRow("capital I without Turkish rules") << u"I"_s << u"i"_s;
        // This letter takes two UTF-16 units, so lower-casing unit by unit would leave it
        // unchanged.
        QTest::newRow("astral capital") << u"\U00010400"_s << u"\U00010428"_s;
    }
    void target_language() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(normalize_target_language(typed), expected);
    }

    void strict_decoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << true << QString();
        QTest::newRow("ascii") << "plain"_ba << true << u"plain"_s;
        // Sequences of two, three and four bytes in a row; the last one becomes a surrogate pair
        // in the QString.
        QTest::newRow("multi-byte")
            << "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"_ba << true << u"é€😀"_s;
        QTest::newRow("byte-order mark kept") << "\xef\xbb\xbfhi"_ba << true << u"\ufeffhi"_s;
        QTest::newRow("latin-1 byte") << "caf\xe9"_ba << false << QString();
        // These two bytes would spell "/" (U+002F), which UTF-8 allows only as the single byte 2F.
        QTest::newRow("overlong slash") << "\xc0\xaf"_ba << false << QString();
        QTest::newRow("encoded surrogate") << "\xed\xa0\x80"_ba << false << QString();
        // E2 82 starts a three-byte character whose last byte never comes; the good "ok" before it
        // does not save the text.
        QTest::newRow("cut off at the end") << "ok\xe2\x82"_ba << false << QString();
        QTest::newRow("beyond U+10FFFF") << "\xf4\x90\x80\x80"_ba << false << QString();
        QTest::newRow("stray continuation") << "\x80"_ba << false << QString();
    }
    void strict_decoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        const std::optional<QString> decoded = decode_utf8_strictly(bytes);
        QCOMPARE(decoded.has_value(), valid);
        // The comparison above has already ended the test on a mismatch, so a valid row surely
        // holds a value to dereference.
        if (valid) QCOMPARE(*decoded, text);
    }

    void line_ends_read_as_lf_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("read");
        QTest::newRow("CR LF") << u"a\r\nb\r\n"_s << u"a\nb\n"_s;
        QTest::newRow("lone CR") << u"a\rb"_s << u"a\nb"_s;
        // Only a CR directly before an LF pairs with it: the first CR is a line end of its own,
        // the CR LF a second one, hence two LFs.
        QTest::newRow("CR CR LF") << u"a\r\r\nb"_s << u"a\n\nb"_s;
        QTest::newRow("LF CR") << u"a\n\rb"_s << u"a\n\nb"_s;
        QTest::newRow("LF untouched") << u"a\n\nb\n"_s << u"a\n\nb\n"_s;
    }
    void line_ends_read_as_lf() {
        QFETCH(QString, raw);
        QFETCH(QString, read);
        QCOMPARE(with_lf_line_ends(raw), read);
    }

    void line_ends_written_for_platform() {
#ifdef Q_OS_WIN
        // Only LF is widened to CR LF; the lone CR between b and c passes through as it is.
        QCOMPARE(with_platform_line_ends(u"a\nb\rc\n"_s), u"a\r\nb\rc\r\n"_s);
#else
        QCOMPARE(with_platform_line_ends(u"a\nb\rc\n"_s), u"a\nb\rc\n"_s);
#endif
    }

    void output_path_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("windows style") << u"D:/out"_s << u"C:/texts/a.txt"_s << u"D:/out/a.txt"_s;
        // The folder and the file name are always joined with a slash, even after a folder that
        // ends in one.
        QTest::newRow("root folder gets one more slash")
            << u"D:/"_s << u"C:/texts/a.txt"_s << u"D://a.txt"_s;
        QTest::newRow("no slash in input") << u"/out"_s << u"a.txt"_s << u"/out/a.txt"_s;
        QTest::newRow("not a .txt name") << u"/out"_s << u"/in/notes.md"_s << u"/out/notes.md"_s;
        QTest::newRow("dots and spaces kept")
            << u"/o"_s << u"/in/my file.v2.txt"_s << u"/o/my file.v2.txt"_s;
    }
    void output_path() {
        QFETCH(QString, folder);
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(output_path_for(folder, input), output);
    }
};

QTEST_GUILESS_MAIN(TestTextRules)
#include "test_text_rules.moc"
