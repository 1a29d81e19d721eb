// SPDX-License-Identifier: MIT
#include "line_layout.h"
#include "stubbed_service.h"
#include "translation_outcome.h"

#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Long enough for any text here to come back from a stub.
const auto fast = fast_tuning(2s);

// Of each line, the characters given and the private-use ones, in order: what must come back
// whatever the words around them became.
QStringList kept_marks(const QString& text, QStringView marks) {
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        QString kept;
        for (char32_t c : line.toUcs4()) {
            if (QChar::category(c) == QChar::Other_PrivateUse ||
                (c < 0x10000 && marks.contains(QChar(c))))
                kept += QString::fromUcs4(&c, 1);
        }
        lines.append(kept);
    }
    return lines;
}

}  // namespace

// What a text holds comes back from every service reached over HTTP: a byte-order mark, every
// asterisk, every line in its place. Where APY's own ways are the point, the real server that
// FILE_TRANSLATOR_TEST_URL names answers; LibreTranslate, DeepL and Google are played by stubs
// of their documented protocols, which translate into capitals.
class TestTextThroughServices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("apertium") << u"apertium"_s;
        QTest::newRow("libretranslate") << u"libretranslate"_s;
        QTest::newRow("deepl") << u"deepl"_s;
        QTest::newRow("google") << u"google"_s;
    }
    void init() {
        QFETCH_GLOBAL(QString, engine);
        QVERIFY(m_service.start(engine));
    }
    void cleanup() {
        const QStringList problems = m_service.stop();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u", "_s)));
    }

    void byte_order_mark_leads_the_translation_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("before a line") << u"\ufeffThe cat is black.\n"_s;
        QTest::newRow("before an indented line")
            << u"\ufeff  The cat is black.\nThe dog is white.\n"_s;
        QTest::newRow("before a blank line") << u"\ufeff\nThe cat is black."_s;
    }
    void byte_order_mark_leads_the_translation() {
        QFETCH(QString, text);
        const auto client = client_for_the_real_thing();
        if (!client) QSKIP("FILE_TRANSLATOR_TEST_URL names no Apertium APY server");
        const QString translated = translate_or_fail(*client, text, u"es"_s);
        QVERIFY2(translated.startsWith(u'\ufeff') && translated.count(u'\ufeff') == 1,
                 qPrintable(translated));
        QCOMPARE(layout_of(translated), layout_of(text));
        if (m_service.engine() == "apertium"_L1) {
            QVERIFY2(translated.contains(u"gato"_s), qPrintable(translated));
        } else {
            QCOMPARE(translated, text.toUpper());
        }
    }

    void every_asterisk_comes_back_data() {
        QTest::addColumn<QString>("text");
        // A line APY surely translates shows that each text went through it.
        const QString english = u"The cat is black.\n"_s;
        QTest::newRow("a word in asterisks") << u"*bold* text\n"_s + english;
        QTest::newRow("a comment block") << u"/*\n * Copyright\n *\n */\n"_s + english;
        QTest::newRow("between digits and alone") << u"5*3 is 15 * 1\n*\n"_s + english;
        QTest::newRow("beside private-use characters")
            << u"\ue000*bold* text\ue001\n\U000F0000 *\n"_s + english;
    }
    void every_asterisk_comes_back() {
        QFETCH(QString, text);
        const auto client = client_for_the_real_thing();
        if (!client) QSKIP("FILE_TRANSLATOR_TEST_URL names no Apertium APY server");
        const QString translated = translate_or_fail(*client, text, u"es"_s);
        QCOMPARE(kept_marks(translated, u"*/"), kept_marks(text, u"*/"));
        QCOMPARE(layout_of(translated), layout_of(text));
        if (m_service.engine() == "apertium"_L1) {
            QVERIFY2(translated.contains(u"gato"_s), qPrintable(translated));
        } else {
            QCOMPARE(translated, text.toUpper());
        }
    }

    void a_piece_with_other_lines_is_asked_again_in_halves_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("merged_above");  // the service runs longer texts' lines together
        QTest::addColumn<QList<int>>("asked");  // the lines of each text it is asked for
        QTest::newRow("kept") << 6 << 6 << QList<int>{6};
        QTest::newRow("halves kept") << 8 << 4 << QList<int>{8, 4, 4};
        QTest::newRow("quarters kept") << 8 << 2 << QList<int>{8, 4, 4, 2, 2, 2, 2};
        QTest::newRow("uneven halves") << 7 << 3 << QList<int>{7, 4, 3, 2, 2};
        QTest::newRow("only single lines kept")
            << 8 << 1 << QList<int>{8, 4, 4, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1};
    }
    void a_piece_with_other_lines_is_asked_again_in_halves() {
        QFETCH(int, lines);
        QFETCH(int, merged_above);
        QFETCH(QList<int>, asked);
        m_service.stub().translate = [merged_above](const QString& text) {
            const QStringList text_lines = text.split(u'\n');
            return (text_lines.size() > merged_above ? text_lines.join(u' ') : text).toUpper();
        };
        // Words, not numbers: text with no word in any language is written as it is.
        QString text = u"\n"_s;
        for (int line = 0; line < lines; ++line)
            text += QString(line % 3, u' ') + u"w%1.  \n"_s.arg(QChar(u'a' + line)) +
                    (line == 2 ? u"\n"_s : u""_s);
        const auto client = m_service.client(fast);
        QCOMPARE(translate_or_fail(*client, text, u"es"_s), text.toUpper());

        QList<int> sent;
        for (const QString& piece : std::as_const(m_service.stub().translated_texts))
            sent.append(static_cast<int>(piece.count(u'\n') + 1));
        // Requests in flight together arrive in any order.
        std::sort(sent.begin(), sent.end(), std::greater<>());
        QCOMPARE(sent, asked);
    }

    void text_without_line_feeds_comes_back_whole_data() {
        QTest::addColumn<QString>("text");
        QString sentences;
        // Run together, each sentence is still a word: a number would make it none.
        for (int sentence = 0; sentence < 400; ++sentence)
            sentences += u"Sentence %1 of a long paragraph. "_s.arg(QChar(u'a' + sentence % 26));
        QTest::newRow("one paragraph") << sentences;
        QTest::newRow("paragraph separators") << QString(sentences).replace(u". "_s, u".\u2029"_s);
        QTest::newRow("no blank at all") << QString(sentences).remove(u' ');
    }
    void text_without_line_feeds_comes_back_whole() {
        QFETCH(QString, text);
        auto tuning = fast;
        tuning.section_bytes = 1000;  // a dozen sections, each cut where no line feed is
        const auto client = m_service.client(tuning);
        QCOMPARE(translate_or_fail(*client, text, u"es"_s), text.toUpper());
    }

private:
    // APY's own server, or the stub of a service that cannot run here; none when no APY is named.
    std::unique_ptr<TranslationClient> client_for_the_real_thing() const {
        if (m_service.engine() != "apertium"_L1) return m_service.client(fast);
        const QUrl apy(qEnvironmentVariable("FILE_TRANSLATOR_TEST_URL"));
        if (apy.isEmpty()) return nullptr;
        return m_service.client(apy, {});
    }

    StubbedService m_service;
};

QTEST_GUILESS_MAIN(TestTextThroughServices)
#include "test_text_through_services.moc"
