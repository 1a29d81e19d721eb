// SPDX-License-Identifier: MIT
#include "apertium/format/sections.h"
#include "apertium/format/txt_format.h"
#include "apertium_reference.h"
#include "plain_text.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Checks the program's own conversion into and out of Apertium's text stream against
// apertium-destxt and apertium-retxt, on fixed texts and on random ones from a fixed seed. Small
// helpers bring both sides into one form and turn failures into marker strings that show up in the
// comparison. The later tests run no outside program: a table for putting the input's line edges
// back into a translation, a table for where long texts are cut, and a random test of the rules
// every cut keeps.
QString decoded(const QByteArray& utf8) {
    // By default the decoder drops a leading byte-order mark; with this flag it stays as U+FEFF,
    // so a lost or added mark shows in the comparison.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

// Bytes that are not valid UTF-8 give no text; the marker takes its place, so one QCOMPARE covers
// both outcomes.
QString reformatted(const QByteArray& stream) {
    return apertium::reformat_text(stream).value_or(u"<not UTF-8>"_s);
}

QByteArray run(const QString& program, const QByteArray& input) {
    QProcess process;
    process.start(program, {});
    process.write(input);
    // The filters read to the end of their input: with the channel left open they would wait for
    // more until the 30 seconds ran out.
    process.closeWriteChannel();
    // waitForFinished is also false for a program that could not start, so a missing one gives the
    // marker and not an empty output.
    if (!process.waitForFinished(30'000) || process.exitCode() != 0)
        return "<" + program.toUtf8() + " failed>";
    return process.readAllStandardOutput();
}

// Texts made of the characters the formats treat specially, and a few others.
QList<QByteArray> random_texts(int count) {
    const QList<QByteArray> pieces{
        "a",    "Word", " ",  "  ", "\t", "\n", "\n\n", "\r\n",     "\r",
        "~",    ".",    "[",  "]",  "^",  "$",  "{",    "}",        "\\",
        "/",    "@",    "<",  ">",  "*",  "#",  "|",    "\xc3\xa9", "\xef\xbb\xbf",
        "\x01", ".[]",  "\\["};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(7);
    QList<QByteArray> texts;
    for (int i = 0; i < count; ++i) {
        QByteArray text;
        const auto length = random() % 24;
        // The 30 is the number of pieces above and must change with it: a larger one would index
        // past the list, a smaller one would leave pieces out.
        for (size_t j = 0; j < length; ++j) text += pieces[static_cast<qsizetype>(random() % 30)];
        texts.append(text);
    }
    return texts;
}

}  // namespace

class TestApertiumTxtFormat : public QObject {
    Q_OBJECT

private slots:
    // With what is no language as superblanks, the same protection on both sides.
    void deformats_as_apertium_destxt_does() {
        QList<QByteArray> texts{"",
                                "The cat.",
                                "a\n",
                                "a\n\nb",
                                "a\r\n\r\nb",
                                "a\n\r\nb",
                                "  indented\n\tline  \n",
                                "one ~ two~three",
                                "a ",
                                "a  ",
                                "^$[]{}\\/@<> * # |",
                                "NUL\0inside"_ba,
                                "\xef\xbb\xbf"
                                "BOM",
                                "see ~/a[1]\\ b.txt or http://x.org/^$@ now.",
                                "`code ~ [x]`\n\nhttp://x.org",
                                "a@b.org~c"};
        texts += random_texts(150);
        for (const QByteArray& text : std::as_const(texts)) {
            QCOMPARE(apertium::deformat_text(text), apertium_reference::deformatted(text));
            // And back, whole, but for the NULs that end a text in null-flush mode.
            QCOMPARE(reformatted(apertium::deformat_text(text)),
                     decoded(QByteArray(text).replace('\0', "")));
        }
    }

    // Besides well-formed streams these hold stray and nested brackets and a backslash at the very
    // end, so the two must agree on malformed input as well.
    void reformats_as_apertium_retxt_does() {
        QList<QByteArray> streams{"Hola.[]",    "a..[]",  "a.[][\n\n]b.[]", "a.[ ]b", "a\\^b\\[\\]",
                                  "a\\é\\ b\\", "a\\.[]", "a[[x]]b",        "a.\n[]", "\\\n",
                                  "]x["};
        streams += random_texts(150);
        for (const QByteArray& stream : std::as_const(streams))
            QCOMPARE(reformatted(stream), decoded(run(u"apertium-retxt"_s, stream)));
        QCOMPARE(reformatted("bad \xff byte"), u"<not UTF-8>"_s);
    }

    // A line's outer blanks come from the original, its words from the translation. In the first
    // row the translated lines start with three and five spaces, the original ones with two and
    // four, and the original's win. Inside a line, the extra blank a dropped word leaves goes, but
    // runs the original has stay.
    void line_edges_come_from_the_input_data() {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("indentation moved by a dropped word")
            << u"  We have a house.\n    We eat.\n"_s << u"   Tenemos una casa.\n     Comemos.\n"_s
            << u"  Tenemos una casa.\n    Comemos.\n"_s;
        QTest::newRow("a dropped word's blank inside a line")
            << u"It is red and we have a car."_s << u"Es rojo y  tenemos un coche."_s
            << u"Es rojo y tenemos un coche."_s;
        QTest::newRow("the input's own runs of blanks stay")
            << u"Name:    John\tSmith  here"_s << u"Nombre:    John\tSmith  aquí"_s
            << u"Nombre:    John\tSmith  aquí"_s;
        QTest::newRow("a tab keeps, the dropped word's space goes")
            << u"a\tWe have b"_s << u"un\t tenemos b"_s << u"un\ttenemos b"_s;
        QTest::newRow("trailing blanks, CR, BOM")
            << u"\ufeffHello.  \r\nBye\t\r\n"_s << u"\ufeffHola.\r\n Adiós \r\n"_s
            << u"\ufeffHola.  \r\nAdiós\t\r\n"_s;
        QTest::newRow("blank lines as they were")
            << u"a\n \n\t\nb"_s << u"x\n\n\ny"_s << u"x\n \n\t\ny"_s;
        // Two lines against one cannot be paired, so the translation comes back unchanged.
        QTest::newRow("other line counts: left alone") << u"a\nb"_s << u"x"_s << u"x"_s;
    }
    void line_edges_come_from_the_input() {
        QFETCH(QString, original);
        QFETCH(QString, translation);
        QFETCH(QString, expected);
        QCOMPARE(apertium::with_line_edges_of(original, translation), expected);
    }

    void sections_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<qsizetype>("max");
        QTest::addColumn<QList<QByteArray>>("sections");
        // With the full stop added the text is exactly max_section_bytes long, the largest that
        // stays whole.
        const QByteArray long_line(max_section_bytes - 1, 'a');
        QTest::newRow("64 KiB in one line: whole")
            << long_line + "." << u"en"_s << max_section_bytes
            << QList<QByteArray>{long_line + "."};
        QTest::newRow("up to the maximum: whole")
            << "One. Two.\n\nThree."_ba << u"en"_s << qsizetype(17)
            << QList<QByteArray>{"One. Two.\n\nThree."};
        // The sentence end at byte 16 also fits in 20 and is further on, yet the paragraph break
        // at byte 11 wins.
        QTest::newRow("a paragraph break before sentence ends")
            << "A b. C d.\n\nE f. G h. I j."_ba << u"en"_s << qsizetype(20)
            << QList<QByteArray>{"A b. C d.\n\n", "E f. G h. I j."};
        QTest::newRow("the last paragraph break, after all its empty lines")
            << "A b.\r\n\r\nC d.\r\n\r\n\r\nE f."_ba << u"en"_s << qsizetype(20)
            << QList<QByteArray>{"A b.\r\n\r\nC d.\r\n\r\n\r\n", "E f."};
        // The line of blanks ends at byte 9; the cut comes at 14, after "d e. ", because only a
        // truly empty line makes a paragraph break.
        QTest::newRow("a line of blanks is no paragraph break")
            << "A b c\n  \nd e. F g h."_ba << u"en"_s << qsizetype(16)
            << QList<QByteArray>{"A b c\n  \nd e. ", "F g h."};
        // The line end after "Then" is at byte 48 and would just fit; the sentence end at 43 is
        // taken all the same.
        QTest::newRow("hard-wrapped lines: at the sentence end, never a line end")
            << "This sentence is\nwrapped over\nthree lines. Then\nanother one.\nLast."_ba
            << u"en"_s << qsizetype(48)
            << QList<QByteArray>{"This sentence is\nwrapped over\nthree lines. ",
                                 "Then\nanother one.\nLast."};
        QTest::newRow("Mr. Smith stays whole")
            << "It rained. We met Mr. Smith there."_ba << u"en"_s << qsizetype(30)
            << QList<QByteArray>{"It rained. ", "We met Mr. Smith there."};
        QTest::newRow("e.g. this stays whole, across a line end too")
            << "Take one. Some fruit, e.g. this one or e.g.\nthat."_ba << u"en"_s << qsizetype(46)
            << QList<QByteArray>{"Take one. ", "Some fruit, e.g. this one or e.g.\nthat."};
        // "García." ends at byte 26, but the blank after it belongs to its section and makes 27,
        // so the first cut falls back to "Hola. ". "Sr." is passed over as an abbreviation.
        QTest::newRow("the source language's abbreviations")
            << "Hola. Vino el Sr. García. Luego."_ba << u"spa"_s << qsizetype(26)
            << QList<QByteArray>{"Hola. ", "Vino el Sr. García. ", "Luego."};
        QTest::newRow("quotes after the stop; full-width stops")
            << "He said \"Go.\" She went. 日本語です。次の文です。"_ba << u""_s << qsizetype(20)
            << QList<QByteArray>{"He said \"Go.\" ", "She went. ", "日本語です。", "次の文です。"};
        QTest::newRow("no sentence end: at a line end")
            << "aaa bbb\nccc ddd eee"_ba << u"en"_s << qsizetype(12)
            << QList<QByteArray>{"aaa bbb\n", "ccc ddd eee"};
        QTest::newRow("no line end: after a blank")
            << "aaa bbb ccc ddd"_ba << u"en"_s << qsizetype(10)
            << QList<QByteArray>{"aaa bbb ", "ccc ddd"};
        // Byte 4 falls between CR and LF, so the cut moves back to 3; later it falls inside the
        // first é and moves back to the end of "xyz".
        QTest::newRow("no blank: between characters, CR LF together")
            << "abc\r\nxyzéé"_ba << u"en"_s << qsizetype(4)
            << QList<QByteArray>{"abc", "\r\n", "xyz", "éé"};
        // The one case where a section is larger than the maximum: three bytes against two.
        QTest::newRow("a character longer than the maximum stays whole")
            << "日本"_ba << u"en"_s << qsizetype(2) << QList<QByteArray>{"日", "本"};
        QTest::newRow("empty") << ""_ba << u"en"_s << qsizetype(8) << QList<QByteArray>{};
    }
    void sections() {
        QFETCH(QByteArray, text);
        QFETCH(QString, language);
        QFETCH(qsizetype, max);
        QFETCH(QList<QByteArray>, sections);
        QList<QByteArray> cut;
        qsizetype begin = 0;
        // The ends are offsets into the whole text, not lengths, so each section begins where the
        // one before it ended.
        for (qsizetype end : section_ends(text, language, max)) {
            cut.append(text.sliced(begin, end - begin));
            begin = end;
        }
        QCOMPARE(cut, sections);
    }

    // What holds for any text and any maximum: the sections cover the text in order, none
    // larger than the maximum, none starting inside a character or a CR LF.
    void sections_of_any_text() {
        const QList<QByteArray> pieces{"Word",  " ", "  ", "\n", "\n\n", "\r\n", ". ", "Mr. ",
                                       "e.g. ", "?", "\"", "é",  "日",   "。",   "\t", "x"};
        std::mt19937 random(11);
        for (int i = 0; i < 2000; ++i) {
            QByteArray text;
            const auto length = random() % 40;
            for (size_t j = 0; j < length; ++j)
                text += pieces[static_cast<qsizetype>(random() % pieces.size())];
            // From 4 to 43: no UTF-8 character takes more than four bytes, so here the maximum can
            // hold without exception.
            const auto max = static_cast<qsizetype>(4 + random() % 40);
            const std::vector<qsizetype> ends = section_ends(text, u"en"_s, max);
            QCOMPARE(ends.empty(), text.isEmpty());
            qsizetype begin = 0;
            // The sections go through Apertium as one stream: joined, it marks the sentence
            // ends the whole text's does, and gives the text back; a run of blanks longer than
            // a section is the one thing cut.
            QByteArray joined;
            for (qsizetype end : ends) {
                // The second argument is true just for the section that reaches the end of the
                // text.
                joined +=
                    apertium::deformat_text(text.sliced(begin, end - begin), end == text.size());
                begin = end;
            }
            static const QRegularExpression blank_runs(u"[ \\t\\r\\n~]+"_s);
            // These blanks take one byte and one UTF-16 unit each, so the run's length can be
            // compared with max, which counts bytes.
            qsizetype longest_run = 0;
            for (const auto& run : blank_runs.globalMatch(QString::fromUtf8(text)))
                longest_run = std::max(longest_run, run.capturedLength());
            if (!ends.empty() && longest_run < max) {
                const QByteArray whole = apertium::deformat_text(text);
                QVERIFY2(joined.count(".[]") == whole.count(".[]"), text.constData());
                QCOMPARE(reformatted(joined), reformatted(whole));
            }
            // The loop above left this at the last end.
            begin = 0;
            for (qsizetype end : ends) {
                // An end that did not move on would mean an empty section.
                QVERIFY2(end > begin && end - begin <= max, text.constData());
                QVERIFY2(decode_utf8_strictly(text.sliced(begin, end - begin)), text.constData());
                QVERIFY2(!text.sliced(0, end).endsWith('\r') || !text.sliced(end).startsWith('\n'),
                         text.constData());
                begin = end;
            }
            QCOMPARE(begin, text.size());
        }
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestApertiumTxtFormat)
#include "test_apertium_txt_format.moc"
