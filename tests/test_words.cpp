// SPDX-License-Identifier: MIT
#include "words.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestWords : public QObject {
    Q_OBJECT

private slots:
    // The words of a text, joined by "|".
    void words_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("words");
        QTest::newRow("punctuation, a number, a hyphen")
            << u"Hola, ¿qué tal? 42 x-y"_s << u"Hola|qué|tal|x|y"_s;
        QTest::newRow("an emoji with its variation selector") << u"Thanks ❤️"_s << u"Thanks"_s;
        QTest::newRow("skin tones, joiners, flags, keycaps")
            << u"Bien 👍🏽 👨‍👩‍👧 hecho 🇪🇸 1️⃣ ya"_s
            << u"Bien|hecho|ya"_s;
        QTest::newRow("bullets, arrows, symbols")
            << u"• uno → dos ✔︎ tres © ™ ½"_s << u"uno|dos|tres"_s;
        QTest::newRow("decomposed accents stay in their word")
            << u"cafe\u0301 nin\u0303o"_s << u"cafe\u0301|nin\u0303o"_s;
        QTest::newRow("an apostrophe inside a word") << u"d'a l'home"_s << u"d'a|l'home"_s;
        QTest::newRow("Devanagari's vowel signs") << u"नमस्ते दुनिया"_s << u"नमस्ते|दुनिया"_s;
        QTest::newRow("astral letters") << u"𝐀𝐁𝐂 abc"_s << u"𝐀𝐁𝐂|abc"_s;
        QTest::newRow("a selector alone is no word") << u"\ufe0f \u200d \u0301"_s << QString();
    }
    void words() {
        QFETCH(QString, text);
        QFETCH(QString, words);
        QStringList found;
        for (const QStringView word : words::of(text)) found.append(word.toString());
        QCOMPARE(found.join(u'|'), words);
        QCOMPARE(words::any_in(text), !words.isEmpty());
    }

    void scripts_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("script");
        QTest::newRow("Latin") << u"Thanks"_s << int(QChar::Script_Latin);
        QTest::newRow("a mark does not decide") << u"\u0301a"_s << int(QChar::Script_Latin);
        QTest::newRow("Cyrillic") << u"Привет"_s << int(QChar::Script_Cyrillic);
        QTest::newRow("Devanagari") << u"नमस्ते"_s << int(QChar::Script_Devanagari);
        QTest::newRow("no letter with a script") << u"\ufe0f"_s << int(QChar::Script_Common);
    }
    void scripts() {
        QFETCH(QString, word);
        QFETCH(int, script);
        QCOMPARE(int(words::script_of(word)), script);
    }

    void starts() {
        QCOMPARE(words::start_of(u"uno dos tres"_s, 6), u"uno "_s);
        QCOMPARE(words::start_of(u"uno dos tres"_s, 4), u"uno "_s);
        QCOMPARE(words::start_of(u"uno dos tres"_s, 100), u"uno dos tres"_s);
        QCOMPARE(words::start_of(u"abcdef"_s, 3), u"abc"_s);
        // A pair of surrogates is never cut.
        QCOMPARE(words::start_of(u"𝐀𝐁𝐂"_s, 3), u"𝐀"_s);
    }
};

QTEST_GUILESS_MAIN(TestWords)
#include "test_words.moc"
