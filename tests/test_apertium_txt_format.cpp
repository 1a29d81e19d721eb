// SPDX-License-Identifier: MIT
#include "apertium/sections.h"
#include "apertium/txt_format.h"

#include <QProcess>
#include <QStringDecoder>
#include <QTest>
#include <random>

using namespace Qt::StringLiterals;

namespace {

QString decoded(const QByteArray& utf8) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QString reformatted(const QByteArray& stream) {
    return apertium::reformat_text(stream).value_or(u"<not UTF-8>"_s);
}

QByteArray run(const QString& program, const QByteArray& input) {
    QProcess process;
    process.start(program, {});
    process.write(input);
    process.closeWriteChannel();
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
    std::mt19937 random(7);
    QList<QByteArray> texts;
    for (int i = 0; i < count; ++i) {
        QByteArray text;
        const auto length = random() % 24;
        for (size_t j = 0; j < length; ++j) text += pieces[static_cast<qsizetype>(random() % 30)];
        texts.append(text);
    }
    return texts;
}

}  // namespace

class TestApertiumTxtFormat : public QObject {
    Q_OBJECT

private slots:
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
                                "BOM"};
        texts += random_texts(150);
        for (const QByteArray& text : std::as_const(texts)) {
            QCOMPARE(apertium::deformat_text(text), run(u"apertium-destxt"_s, text));
            // And back, whole, but for the NULs that end a text in null-flush mode.
            QCOMPARE(reformatted(apertium::deformat_text(text)),
                     decoded(QByteArray(text).replace('\0', "")));
        }
    }

    void reformats_as_apertium_retxt_does() {
        QList<QByteArray> streams{"Hola.[]",    "a..[]",  "a.[][\n\n]b.[]", "a.[ ]b", "a\\^b\\[\\]",
                                  "a\\é\\ b\\", "a\\.[]", "a[[x]]b",        "a.\n[]", "\\\n",
                                  "]x["};
        streams += random_texts(150);
        for (const QByteArray& stream : std::as_const(streams))
            QCOMPARE(reformatted(stream), decoded(run(u"apertium-retxt"_s, stream)));
        QCOMPARE(reformatted("bad \xff byte"), u"<not UTF-8>"_s);
    }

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
        QTest::newRow("other line counts: left alone") << u"a\nb"_s << u"x"_s << u"x"_s;
    }
    void line_edges_come_from_the_input() {
        QFETCH(QString, original);
        QFETCH(QString, translation);
        QFETCH(QString, expected);
        QCOMPARE(apertium::with_line_edges_of(original, translation), expected);
    }

    void sections_end_where_sentences_do_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qsizetype>("target");
        QTest::addColumn<QList<QByteArray>>("sections");
        QTest::newRow("short text whole")
            << "One. Two.\nThree."_ba << qsizetype(100) << QList<QByteArray>{"One. Two.\nThree."};
        QTest::newRow("at a line that ends a sentence, not a wrapped one")
            << "This is a sentence that is\nwrapped here. And ends.\nNext one is\nhere too.\nLast."_ba
            << qsizetype(20)
            << QList<QByteArray>{"This is a sentence that is\nwrapped here. ",
                                 "And ends.\nNext one is\nhere too.\n", "Last."};
        QTest::newRow("at paragraph breaks")
            << "a b c d e f g h\n\ni j k l m n o\n\np q r s"_ba << qsizetype(14)
            << QList<QByteArray>{"a b c d e f g h\n\n", "i j k l m n o\n\n", "p q r s"};
        QTest::newRow("inside a long line, at a sentence")
            << "First sentence here. Second sentence here. Third one here."_ba << qsizetype(20)
            << QList<QByteArray>{"First sentence here. ", "Second sentence here. ",
                                 "Third one here."};
        QTest::newRow("no sentence end: one section")
            << "no end in sight and no capital letters anywhere at all in this text"_ba
            << qsizetype(10)
            << QList<QByteArray>{
                   "no end in sight and no capital letters anywhere at all in this text"};
        QTest::newRow("quotes after the full stop; wide full stops")
            << "He said \"Go.\"\nShe went.\n日本語です。次の文です。"_ba << qsizetype(12)
            << QList<QByteArray>{"He said \"Go.\"\n", "She went.\n", "日本語です。",
                                 "次の文です。"};
    }
    void sections_end_where_sentences_do() {
        QFETCH(QByteArray, text);
        QFETCH(qsizetype, target);
        QFETCH(QList<QByteArray>, sections);
        QList<QByteArray> cut;
        for (qsizetype begin = 0; begin < text.size();) {
            const qsizetype end = next_section_end(text, begin, target);
            QVERIFY(end > begin);
            cut.append(text.sliced(begin, end - begin));
            begin = end;
        }
        QCOMPARE(QByteArray(cut.join("|")), QByteArray(sections.join("|")));
    }

    void section_sizes() {
        QCOMPARE(section_target_bytes(1000, 2, 256, 4096), qsizetype(500));
        QCOMPARE(section_target_bytes(300, 2, 256, 4096), qsizetype(256));
        QCOMPARE(section_target_bytes(1'000'000, 2, 256, 4096), qsizetype(4096));
        QCOMPARE(section_target_bytes(1000, 0, 1, 4096), qsizetype(1000));
    }
};

QTEST_GUILESS_MAIN(TestApertiumTxtFormat)
#include "test_apertium_txt_format.moc"
