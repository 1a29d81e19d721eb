// SPDX-License-Identifier: MIT
#include "apertium/format/sections.h"
#include "apertium/format/txt_format.h"
#include "apertium/running/chain_count.h"
#include "apertium_data_folder.h"
#include "file_helpers.h"
#include "test_shards.h"
#include "translation_outcome.h"

#include <unistd.h>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <map>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Runs the embedded Apertium client on real language pairs and compares its answers with those of
// the apertium command for the same text, then puts it through pairs made of small shell scripts
// that die, stall, answer twice or change while it runs. Tests that need a closed set of pairs
// fill a temporary data folder and point the client at it. Outcomes are compared as strings: a
// translation, or a marker or message for a failure. The last tests watch the child processes,
// which stay warm between texts but must not outlive the client.
QString english_paragraphs(int count) {
    const QStringList sentences{
        u"The dog runs in the park with my brother."_s, u"We have a house near the river."_s,
        u"My sister has a red car and a small garden."_s,
        u"They eat bread and cheese every morning."_s, u"The old man reads the newspaper."_s};
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QString(i % 3, u' ') + sentences[i % 5] + u' ' + sentences[(i + 2) % 5] + u'\n';
        // An empty line after every fourth line gives the section cutter paragraph breaks to
        // choose from.
        if (i % 4 == 3) text += u'\n';
    }
    return text;
}

// Real text nobody here wrote: licenses as Debian ships them, one after another.
QString licenses(const QStringList& names) {
    QString text;
    for (const QString& name : names)
        text += QString::fromUtf8(read_file(u"/usr/share/common-licenses/"_s + name));
    return text;
}

// A long line with an abbreviation halfway, where a cut would change its words.
QString long_line_with_mr_smith() {
    QString line;
    while (line.size() < 1000) line += u"The dog runs in the park with my brother. "_s;
    // The sentence before it is 42 characters with its blank, so 24 of them put this one at
    // character 1008 of the line.
    line += u"We saw Mr. Smith there. "_s;
    while (line.size() < 2000) line += u"They eat bread and cheese every morning. "_s;
    return line + u'\n';
}

}  // namespace

class TestEmbeddedApertium : public QObject {
    Q_OBJECT

private slots:
    // When this fails Qt Test runs none of the other tests, so a missing pair gives one clear
    // message instead of a long row of failures.
    void initTestCase() {
        QVERIFY2(QFile::exists(installed_data + u"/modes/eng-spa.mode"_s),
                 "the English-Spanish pair is missing; scripts/install-deps installs it");
    }

    // The rows hold inputs alone. What is expected comes from the apertium command at run time, so
    // an upgraded dictionary changes both sides together.
    void matches_apertium_itself_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << u"The cat is black. We have a house.\n"_s;
        QTest::newRow("indentation and blank lines")
            << u"\n\n  We have a small house.\n\n\n    I am here with my friends.\n  \n"_s;
        QTest::newRow("no final newline") << u"My sister has a red car."_s;
        QTest::newRow("byte-order mark") << u"\ufeffThe dog runs in the park.\n"_s;
        QTest::newRow("CR line ends") << u"The dog runs.\r\nWe eat bread.\r\n\r\nThe end.\r\n"_s;
        QTest::newRow("tabs and runs of spaces")
            << u"\tThe dog\truns  in the   park.\t\nWe eat\t\tbread.  \n"_s;
        QTest::newRow("Apertium's own characters")
            << u"The cat ^ sees $5 [a box] {and} a\\b / c @ home <b> * # ~ | now.\n"_s;
        QTest::newRow("dropped subject pronouns")
            << u"We have a house. They have a car and we eat bread.\n  We have it.\n"_s;
        // The literal keeps its length, so the NUL reaches the client as part of the text,
        // although a NUL is also what ends a text in the pipelines.
        QTest::newRow("NUL and controls")
            << u"The cat\u0000 is black.\u0001 We have\u001f a house.\n"_s;
        QTest::newRow("a long line with Mr. Smith") << long_line_with_mr_smith();
        // A thousand lines make about 78 KB, enough to take the first 64 KiB from. They are plain
        // ASCII, so the cut cannot split a character.
        QTest::newRow("64 KiB") << QString::fromUtf8(
            english_paragraphs(1000).toUtf8().first(max_section_bytes));
        QTest::newRow("GPL-3") << licenses({u"GPL-3"_s});
    }
    // A text up to 64 KiB goes through whole, however many pipelines could share it.
    void matches_apertium_itself() {
        QFETCH(QString, text);
        QVERIFY(text.toUtf8().size() <= max_section_bytes);
        // The command's answer gets the input's line edges put back before the comparison, because
        // the client's answer has them too.
        const QString expected =
            apertium::with_line_edges_of(text, apertium_command(u"eng-spa"_s, text));
        // The number of pipelines may change the speed but not the words.
        for (const int pipelines : {1, 4}) {
            EmbeddedApertiumSettings settings;
            settings.pipelines_per_pair = pipelines;
            QCOMPARE(translate_or_fail(*embedded(settings), text, u"es"_s), expected);
        }
    }

    void long_texts_get_apertiums_own_words_data() {
        QTest::addColumn<QString>("text");
        const QString real = licenses({u"GPL-3"_s, u"GPL-2"_s, u"LGPL-2.1"_s, u"GFDL-1.3"_s,
                                       u"Apache-2.0"_s, u"MPL-2.0"_s});  // 130 KB
        QTest::newRow("licenses: cut at a paragraph break") << real;
        QStringList lines = real.split(u'\n');
        // Lines of blanks go as well as empty ones. With no paragraph break left, the cutter has
        // to fall back to the end of a sentence.
        lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
        QTest::newRow("licenses with no empty line: cut at a sentence end") << lines.join(u'\n');
    }
    // A long text is cut into sections, yet one tagger tags them all in order, as Apertium's own
    // command does, however many pipelines there are: each section tagged afresh would give
    // other words past the cut (about 6 lines in these).
    void long_texts_get_apertiums_own_words() {
        QFETCH(QString, text);
        const QByteArray utf8 = text.toUtf8();
        // Exactly one cut is what this test is about. Should the installed licenses grow or shrink
        // past that, it fails here and does not quietly test something else.
        QCOMPARE(section_ends(utf8, u"eng"_s).size(), size_t(2));
        const QString whole =
            apertium::with_line_edges_of(text, apertium_command(u"eng-spa"_s, text));
        for (const int pipelines : {1, 2, 4}) {
            EmbeddedApertiumSettings settings;
            settings.pipelines_per_pair = pipelines;
            const QString ours = translate_or_fail(*embedded(settings), text, u"es"_s);
            // Compared line by line so that a failure names the first line that differs, not two
            // texts of 130 KB.
            const QStringList reference = whole.split(u'\n');
            const QStringList lines = ours.split(u'\n');
            // Checked before the loop, which uses one index for both lists.
            QCOMPARE(lines.size(), reference.size());
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (lines[i] != reference[i]) {
                    QFAIL(qPrintable(u"%1 pipelines, line %2: “%3”, apertium -u “%4”"_s.arg(
                        QString::number(pipelines), QString::number(i + 1), lines[i],
                        reference[i])));
                }
            }
        }
    }

    // A program may move words across a blank where the text was cut ("I do … not know it." is
    // "No lo conozco … ."): the text goes through whole, so its words are apertium -u's whatever
    // its sections, even in one long line with no sentence end to cut at.
    void a_long_line_cut_at_a_blank_keeps_apertiums_words() {
        // The last blank within the section's bytes is the one before "not".
        const qsizetype before_i = max_section_bytes - 6;
        QString text;
        const QString filler = u"the dog and the cat and my brother and "_s;
        while (text.size() + filler.size() <= before_i) text += filler;
        while (text.size() + 2 <= before_i) text += u"a "_s;
        if (text.size() < before_i) text.replace(text.size() - 2, 2, u"an "_s);
        text += u"I do not know it."_s;
        const QByteArray utf8 = text.toUtf8();
        const std::vector<qsizetype> ends = section_ends(utf8, u"eng"_s);
        QCOMPARE(ends.size(), size_t(2));
        // The cut falls inside the sentence the words move in.
        QVERIFY2(utf8.sliced(ends.front()).contains("know it"),
                 utf8.sliced(ends.front()).constData());
        QVERIFY2(!utf8.sliced(ends.front()).contains("I do"),
                 utf8.sliced(ends.front()).constData());
        QCOMPARE(translate_or_fail(*embedded(), text, u"es"_s),
                 apertium::with_line_edges_of(text, apertium_command(u"eng-spa"_s, text)));
    }

    void french_reaches_english_through_spanish() {
        QVERIFY2(QFile::exists(installed_data + u"/modes/fr-es.mode"_s),
                 "the French-Spanish pair is missing; scripts/install-deps installs it");
        DataFolder data;  // no pair from French into English, whatever else is installed
        for (const QString& mode : {u"fr-es"_s, u"spa-eng"_s, u"eng-spa"_s})
            QVERIFY(data.copy_installed(mode));
        const QString text = u"Le chat est sur la table. Nous mangeons du pain avec mon frère.\n"_s;
        // The inner command runs first, French into Spanish, and its output is the input of the
        // second.
        const QString through_spanish =
            apertium_command(u"spa-eng"_s, apertium_command(u"fr-es"_s, text));
        const QString translated = translate_or_fail(*embedded(in_folder(data)), text, u"en"_s);
        // The line edges come from the French text, not from the Spanish in between.
        QCOMPARE(translated, apertium::with_line_edges_of(text, through_spanish));
        // A fixed phrase besides the comparison: two sides that both left the text untranslated
        // would agree with each other.
        QVERIFY2(translated.contains(u"The cat is on the table"_s), qPrintable(translated));
    }

    void short_and_unsure_texts_are_judged_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Spanish greeting") << u"Hola"_s << u"en"_s << u"Hello"_s;
        QTest::newRow("Spanish thanks")
            << u"Muchas gracias"_s << u"en"_s << u"Thank you very much"_s;
        QTest::newRow("Catalan greeting") << u"Bon dia"_s << u"en"_s << u"Good morning"_s;
        QTest::newRow("French, through Spanish")
            << u"Le chat est noir."_s << u"en"_s << u"The cat is black."_s;
        QTest::newRow("a region with no pair of its own")
            << u"El gato es negro."_s << u"en-gb"_s << u"The cat is black."_s;
        QTest::newRow("English left as it is") << u"Thank you"_s << u"en"_s << u"Thank you"_s;
        QTest::newRow("short English")
            << u"The cat is black."_s << u"es"_s << u"El gato es negro."_s;
        QTest::newRow("a byte-order mark stays")
            << u"\ufeffThe cat is black.\n"_s << u"es"_s << u"\ufeffEl gato es negro.\n"_s;
        // The detector takes these for English; the French analyser reads them.
        QTest::newRow("French the detector calls English")
            << u"Paquets virtuels simples :\nLégende de tableau accessible"_s << u"en"_s
            << u"Mere virtual packages :\nLegend of accessible picture"_s;
        // Spanish knows three of its five words; nothing installed reads Portuguese.
        QTest::newRow("Portuguese into Spanish")
            << u"A casa é muito bonita."_s << u"es"_s
            << u"FAILED: The text looks like Portuguese, and Apertium cannot translate it into "
               "Spanish. It translates into Spanish only from Catalan, English, Esperanto and "
               "French."_s;
        QTest::newRow("Portuguese into English")
            << u"A casa é muito bonita."_s << u"en"_s
            << u"FAILED: The text looks like Portuguese, and Apertium cannot translate it into "
               "English. It translates into English only from Catalan and Spanish, and through "
               "another language from Esperanto and French."_s;
        QTest::newRow("what nobody reads is written as it is") << u"OK"_s << u"en"_s << u"OK"_s;
        const QString lorem = u"Lorem ipsum dolor sit amet, consectetur adipiscing elit."_s;
        QTest::newRow("placeholder Latin into English") << lorem << u"en"_s << lorem;
        // Read by every installed language, the broken one left out.
        QTest::newRow("placeholder Latin into Spanish") << lorem << u"es"_s << lorem;
        QTest::newRow("Catalan into Spanish") << u"Bon dia"_s << u"es"_s << u"Buenos días"_s;
        // Emoji as keyboards type them, with the variation selector after the symbol.
        QTest::newRow("English with a heart")
            << u"Thanks ❤️"_s << u"es"_s << u"Gracias ❤️"_s;
        QTest::newRow("Spanish with a heart")
            << u"Gracias ❤️"_s << u"en"_s << u"Thank you ❤️"_s;
        QTest::newRow("Spanish with a heart into Spanish")
            << u"Gracias ❤️"_s << u"es"_s << u"Gracias ❤️"_s;
        QTest::newRow("English with a check mark")
            << u"Done ✔️"_s << u"es"_s << u"Hecho ✔️"_s;
        QTest::newRow("a notice in capitals") << u"PLEASE READ THIS CAREFULLY"_s << u"es"_s
                                              << u"Complacer LEÍDO ESTO CUIDADOSAMENTE"_s;
    }
    void short_and_unsure_texts_are_judged() {
        QFETCH(QString, text);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        // The installed pairs the scripts give, and no others the machine may have.
        DataFolder data;
        for (const QString& mode : {u"eng-spa"_s, u"spa-eng"_s, u"eng-cat"_s, u"cat-eng"_s,
                                    u"spa-cat"_s, u"cat-spa"_s, u"fr-es"_s, u"es-fr"_s}) {
            QVERIFY(data.copy_installed(mode));
        }
        // A pair whose files are not where its mode says, as Debian's own es-eo: left out of
        // the judging.
        QVERIFY(write_file(data.file(u"modes/epo-spa.mode"_s),
                           "lt-proc '" + data.file(u"missing/epo-spa.automorf.bin"_s).toUtf8() +
                               "' | lt-proc -g '" +
                               data.file(u"missing/epo-spa.autogen.bin"_s).toUtf8() + "'\n"));
        QCOMPARE(translate_or_fail(*embedded(in_folder(data)), text, target), expected);
    }

    // A run of letters with no end (a line of "aaaa…", a blob of letters) is judged on its
    // first few thousand, as a short text is: the analysers never see the rest of it.
    void an_endless_word_is_judged_as_a_short_text_is() {
        DataFolder data;
        for (const QString& mode : {u"eng-spa"_s, u"spa-eng"_s, u"fr-es"_s, u"es-fr"_s})
            QVERIFY(data.copy_installed(mode));
        const QString word = u"a"_s.repeated(300'000);
        QCOMPARE(translate_or_fail(*embedded(in_folder(data)), word, u"es"_s), word);
    }

    void a_missing_route_names_what_reaches_the_target() {
        DataFolder data;
        for (const QString& mode : {u"fr-es"_s, u"spa-eng"_s, u"eng-spa"_s})
            QVERIFY(data.copy_installed(mode));
        auto client = embedded(in_folder(data));
        // The folder holds no pair with German as its target, so no way round can help either.
        const QString into_german =
            failure_of(*client, u"The cat is black and the house is big."_s, u"de"_s);
        QVERIFY2(into_german.contains(u"English"_s) &&
                     into_german.contains(u"no language pair into German"_s),
                 qPrintable(into_german));
        // Now the target can be reached, but not from German. Of the pairs here, spa-eng goes
        // straight into English and fr-es followed by spa-eng does it in two steps, which is what
        // the message must say.
        const QString from_german =
            failure_of(*client, u"Die Katze ist schwarz und das Haus ist sehr groß."_s, u"en"_s);
        QVERIFY2(from_german.contains(u"looks like German"_s) &&
                     from_german.contains(
                         u"only from Spanish, and through another language from French."_s),
                 qPrintable(from_german));
        // A text already in the target language needs no route, so the absence of a pair for it is
        // no failure.
        QCOMPARE(failure_of(*client, u"El gato es negro y la casa es grande."_s, u"es"_s),
                 u"<no failure>"_s);  // already Spanish
    }

    void no_pairs_says_how_to_install_one() {
        QTemporaryDir empty;
        EmbeddedApertiumSettings settings;
        settings.data_folder = empty.path();
        const QString failure = failure_of(*embedded(settings), u"The cat is black."_s, u"es"_s);
        // The message has to give both ways out: the package to install and the variable that
        // names another data folder.
        QVERIFY2(failure.contains(u"apt install apertium-"_s) &&
                     failure.contains(u"FILE_TRANSLATOR_APERTIUM_DATA"_s),
                 qPrintable(failure));
    }

    void a_broken_stage_is_named_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("described_by");
        // The message has to bring together the pair, the script, its exit code and what it wrote
        // to its error output.
        QTest::newRow("dies") << "echo 'Error: the dictionary is damaged' >&2; exit 3"_ba
                              << QStringList{u"eng-deu"_s, u"eng-deu.sh"_s, u"exit code 3"_s,
                                             u"the dictionary is damaged"_s};
        // It reads its whole input, answers nothing and does not end, so no exit code will ever
        // come: the client has to notice the silence by itself. What the script wrote to its error
        // output before that still belongs in the message.
        QTest::newRow("stalls") << "echo 'reading' >&2; exec cat >/dev/null"_ba
                                << QStringList{u"eng-deu"_s, u"stopped working"_s, u"reading"_s};
    }
    void a_broken_stage_is_named() {
        QFETCH(QByteArray, script);
        QFETCH(QStringList, described_by);
        DataFolder data;
        QVERIFY(data.add_script_pair(u"eng-deu"_s, script));
        auto client = embedded(in_folder(data));
        const QString failure =
            failure_of(*client, u"The cat is black and we have a house."_s, u"de"_s);
        for (const QString& words : described_by)
            QVERIFY2(failure.contains(words), qPrintable(failure));
        // The client is still alive here, so it is the failure that must end the programs, not the
        // client's destructor. They may take a moment to go, hence the repeated check.
        QTRY_VERIFY(children_of_this_process().isEmpty());
    }

    void a_program_that_is_not_there_is_named() {
        DataFolder data;
        QVERIFY(
            write_file(data.file(u"modes/eng-deu.mode"_s), "no-such-apertium-program -x 'file'\n"));
        // The mode file itself is well formed; the failure comes when its program is started, and
        // names both the program and the pair.
        const QString failure = failure_of(*embedded(in_folder(data)),
                                           u"The cat is black and we have a house."_s, u"de"_s);
        QVERIFY2(failure.contains(u"Could not start no-such-apertium-program of the eng-deu"_s),
                 qPrintable(failure));
    }

    // A shell given this line would run cat and then touch, which leaves a file behind. The client
    // must refuse the whole line because of the semicolon; the missing file shows that the second
    // command did not run.
    void shell_syntax_in_a_mode_is_never_run() {
        DataFolder data;
        QVERIFY(write_file(data.file(u"modes/eng-deu.mode"_s),
                           "cat; touch '" + data.file(u"ran"_s).toUtf8() + "'\n"));
        const QString failure = failure_of(*embedded(in_folder(data)),
                                           u"The cat is black and we have a house."_s, u"de"_s);
        QVERIFY2(failure.contains(u"more than a pipeline"_s), qPrintable(failure));
        QVERIFY(!QFile::exists(data.file(u"ran"_s)));
    }

    void a_failed_pipeline_is_started_afresh() {
        DataFolder data;
        // Fails while it is broken, reader and translation alike; cat passes the stream through,
        // NULs included.
        const QByteArray broken = data.file(u"broken"_s).toUtf8();
        // The file's existence is all the script looks at, so it can be empty.
        QVERIFY(write_file(QString::fromUtf8(broken), {}));
        // The script looks for the file once, as it starts. Only a process started after the file
        // is gone can work, which is how the test tells a fresh pipeline from an old one.
        QVERIFY(data.add_script_pair(u"eng-deu"_s,
                                     "if [ -e '" + broken + "' ]; then exit 1; fi\nexec cat"));
        // One client for both calls: a new one would start new programs anyway and prove nothing.
        auto client = embedded(in_folder(data));
        const QString text = u"The cat is black and we have a house.\n"_s;
        const QString failure = failure_of(*client, text, u"de"_s);
        QVERIFY2(failure.contains(u"exit code 1"_s), qPrintable(failure));
        QVERIFY(QFile::remove(QString::fromUtf8(broken)));  // mended while the program runs
        // The failure must not be remembered against the pair. The script is now a plain cat, so
        // the text comes back as it went in.
        QCOMPARE(translate_or_fail(*client, text, u"de"_s), text);
    }

    // An exit code of 0 is a failure too when the program ends before the text is through, as in
    // the third row. In the last row the program after the crashing one ends its output with a
    // NUL, so the cut-off answer looks like a complete one.
    void a_program_that_ends_fails_the_text_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("in_eng_spa");  // else before a program that flushes at its end
        QTest::addColumn<QString>("how");
        QTest::newRow("crashes at once") << "kill -SEGV $$"_ba << true << u"crashed"_s;
        QTest::newRow("crashes midway") << "head -c 150\nkill -SEGV $$"_ba << true << u"crashed"_s;
        QTest::newRow("exits cleanly midway") << "head -c 150"_ba << true << u"exit code 0"_s;
        QTest::newRow("crashes, the rest flushes words")
            << "head -c 20\nkill -SEGV $$"_ba << false << u"crashed"_s;
    }
    void a_program_that_ends_fails_the_text() {
        // Apertium's programs flush what they have, with a NUL, when their input ends.
        QFETCH(QByteArray, script);
        QFETCH(bool, in_eng_spa);
        QFETCH(QString, how);
        DataFolder data;
        // False when the script could not be written or not be made executable, so the QVERIFY
        // around each call stops the test there.
        const auto add_script = [&](const QString& name, const QByteArray& body) {
            const QString path = data.file(name);
            return write_file(path, "#!/bin/sh\n" + body + "\n") &&
                   QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        };
        QVERIFY(add_script(u"stage.sh"_s, script));
        QByteArray mode = "'" + data.file(u"stage.sh"_s).toUtf8() + "' ";
        if (in_eng_spa) {
            const QByteArray eng_spa = read_file(installed_data + u"/modes/eng-spa.mode"_s);
            const qsizetype after_tagger = eng_spa.indexOf("| apertium-pretransfer");
            // indexOf gives -1 when the stage is not in the mode, and the split below would then
            // be out of range.
            QVERIFY(after_tagger > 0);
            // The script goes in between two real stages: what stood before "|
            // apertium-pretransfer", then "| 'stage.sh' ", then the rest of the installed mode
            // unchanged.
            mode = eng_spa.first(after_tagger) + "| " + mode + eng_spa.sliced(after_tagger);
        } else {
            // It copies what it gets and, once its input ends, adds the NUL that marks the end of
            // a text. The doubled backslash leaves \0 for the shell's printf.
            QVERIFY(add_script(u"flush.sh"_s, "cat; printf '\\0'"));
            mode += "| '" + data.file(u"flush.sh"_s).toUtf8() + "'\n";
        }
        QVERIFY(write_file(data.file(u"modes/eng-spa.mode"_s), mode));
        // Eight lines are some 600 bytes, well over the 150 that the longest-lived script lets
        // through, so it ends in the middle of the text.
        const QString failure =
            failure_of(*embedded(in_folder(data)), english_paragraphs(8), u"es"_s);
        // The pair, the script at fault and the way it ended must all be named, even where a later
        // stage ended normally.
        for (const QString& words : {u"eng-spa"_s, u"stage.sh"_s, how})
            QVERIFY2(failure.contains(words), qPrintable(failure));
    }

    // A program that writes NULs of its own answers a text more than once (Debian's hbs-mkd
    // postchunk does): the text fails, and no later text gets the rest of its answer.
    void a_program_that_answers_twice_fails_its_text_and_no_other() {
        DataFolder data;
        const QString stage = data.file(u"stage.sh"_s);
        QVERIFY(write_file(stage,
                           "#!/bin/sh\nexec perl -0 -pe 'BEGIN { $| = 1 } "
                           "s/\\^house/\\0^house/'\n") &&
                QFile::setPermissions(stage, QFile::permissions(stage) | QFile::ExeOwner));
        const QByteArray eng_spa = read_file(installed_data + u"/modes/eng-spa.mode"_s);
        const qsizetype after_tagger = eng_spa.indexOf("| apertium-pretransfer");
        QVERIFY(after_tagger > 0);
        // With -0 perl takes one NUL-ended text at a time, and $| makes it write each out at once.
        // The substitution puts a NUL before the first "^house", so a text with that word comes
        // out as two answers and one without it passes unchanged.
        QVERIFY(write_file(data.file(u"modes/eng-spa.mode"_s), eng_spa.first(after_tagger) + "| '" +
                                                                   stage.toUtf8() + "' " +
                                                                   eng_spa.sliced(after_tagger)));
        EmbeddedApertiumSettings settings = in_folder(data);
        // With a single pipeline the next text has no other to go to, so a leftover answer would
        // reach it if the pipeline were used again as it is.
        settings.pipelines_per_pair = 1;
        auto client = embedded(settings);
        const QString failure =
            failure_of(*client, u"The cat is black.\nThe house is big.\n"_s, u"es"_s);
        QVERIFY2(failure.contains(u"eng-spa"_s) && failure.contains(u"went wrong"_s),
                 qPrintable(failure));
        const QString text = u"The dog runs in the park.\nWe eat bread.\n"_s;
        // This text has no "house" in it, so the script leaves it alone and any difference would
        // come from the text before.
        QCOMPARE(translate_or_fail(*client, text, u"es"_s),
                 apertium::with_line_edges_of(text, apertium_command(u"eng-spa"_s, text)));
    }

    // Apertium's tagger learns from a word whose ambiguity class its .prob lacks ("included",
    // "near"), and keeps what it learnt for the texts after: each text must be tagged as by a
    // tagger just loaded, as apertium -u tags it, however many texts went through before.
    void a_text_is_not_tagged_by_the_ones_before_it() {
        EmbeddedApertiumSettings one;
        one.pipelines_per_pair = 1;
        auto client = embedded(one);
        const auto as_apertium = [](const QString& text) {
            return apertium::with_line_edges_of(text, apertium_command(u"eng-spa"_s, text));
        };
        const QStringList texts{u"It is included.\n"_s,
                                u"We have a house near the river.\n"_s,
                                u"The copied verbatim text is included near here.\n"_s,
                                licenses({u"GFDL-1.3"_s}),
                                u"The dog runs in the park with my brother.\n"_s,
                                licenses({u"LGPL-2.1"_s})};
        // All in the chain at once, each a stage behind the one before; then one at a time.
        for (const QString& text : texts) client->translate_ahead(text, u"es"_s);
        for (const QString& text : texts)
            QCOMPARE(translate_or_fail(*client, text, u"es"_s), as_apertium(text));
        for (const QString& text : texts)
            QCOMPARE(translate_or_fail(*client, text + u"\n"_s, u"es"_s),
                     as_apertium(text + u"\n"_s));
    }

    void another_chain_only_where_it_keeps_a_core_busy_data() {
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("most");
        QTest::addColumn<QList<int>>("holding");  // of each chain
        QTest::addColumn<QList<int>>("held_up");
        QTest::addColumn<QList<double>>("busy");  // 0: not measured yet
        QTest::addColumn<bool>("another");
        QTest::newRow("none yet") << 2 << 4 << QList<int>{} << QList<int>{} << QList<double>{}
                                  << true;
        QTest::newRow("one free") << 8 << 4 << QList<int>{3, 0} << QList<int>{1, 0}
                                  << QList<double>{1.0, 1.0} << false;
        QTest::newRow("one not held up")
            << 8 << 4 << QList<int>{3} << QList<int>{0} << QList<double>{1.0} << false;
        QTest::newRow("held up, cores idle")
            << 4 << 4 << QList<int>{3} << QList<int>{1} << QList<double>{1.5} << true;
        QTest::newRow("held up, its stages keep every core busy")
            << 2 << 4 << QList<int>{3} << QList<int>{1} << QList<double>{3.4} << false;
        QTest::newRow("two chains keep four cores busy")
            << 4 << 4 << QList<int>{2, 2} << QList<int>{1, 1} << QList<double>{2.0, 2.5} << false;
        QTest::newRow("not measured counts as one core")
            << 2 << 4 << QList<int>{3} << QList<int>{1} << QList<double>{0} << true;
        QTest::newRow("at the most")
            << 16 << 2 << QList<int>{3, 3} << QList<int>{1, 1} << QList<double>{1.0, 1.0} << false;
    }
    void another_chain_only_where_it_keeps_a_core_busy() {
        QFETCH(int, cores);
        QFETCH(int, most);
        QFETCH(QList<int>, holding);
        QFETCH(QList<int>, held_up);
        QFETCH(QList<double>, busy);
        QFETCH(bool, another);
        std::vector<apertium::ChainLoad> chains;
        for (qsizetype i = 0; i < holding.size(); ++i) {
            chains.push_back({holding[i], held_up[i] != 0,
                              busy[i] > 0 ? std::optional<double>(busy[i]) : std::nullopt});
        }
        QCOMPARE(apertium::ChainCount(cores, most).another_helps(chains), another);
    }

    void a_pair_gets_the_chains_that_keep_the_cores_busy_data() {
        QTest::addColumn<int>("cores");
        QTest::addColumn<bool>("more_than_one");
        // eng-spa's work is spread over its stages: one chain keeps about three cores busy.
        QTest::newRow("two cores") << 2 << false;
        QTest::newRow("eight cores") << 8 << true;
    }
    void a_pair_gets_the_chains_that_keep_the_cores_busy() {
        QFETCH(int, cores);
        QFETCH(bool, more_than_one);
        DataFolder data;
        // A last stage that takes its time over each text, using no processor: texts wait
        // behind it, so the chain is held up.
        QVERIFY(data.add_eng_spa_with_stage(
            "echo $$ >> '" + data.file(u"started"_s).toUtf8() +
            "'\nexec perl -0 -pe 'BEGIN { $| = 1 } select(undef, undef, undef, 0.2)'"));
        EmbeddedApertiumSettings settings = in_folder(data);
        settings.cores = cores;
        settings.pipelines_per_pair = 4;
        auto client = embedded(settings);
        const QString first = english_paragraphs(12);
        QCOMPARE(translate_or_fail(*client, first, u"es"_s),
                 apertium::with_line_edges_of(first, apertium_command(u"eng-spa"_s, first)));
        QStringList texts;
        for (int i = 1; i <= 10; ++i) {
            texts.append(english_paragraphs(i + 3));
            client->translate_ahead(texts.back(), u"es"_s);
            QTest::qWait(50);
        }
        for (const QString& text : std::as_const(texts)) {
            QCOMPARE(translate_or_fail(*client, text, u"es"_s),
                     apertium::with_line_edges_of(text, apertium_command(u"eng-spa"_s, text)));
        }
        const qsizetype chains = read_file(data.file(u"started"_s)).trimmed().split('\n').size();
        QVERIFY2(more_than_one ? chains > 1 : chains == 1, qPrintable(u"%1 chains"_s.arg(chains)));
    }

    void texts_told_ahead_come_back_as_each_alone() {
        EmbeddedApertiumSettings settings;
        settings.pipelines_per_pair = 2;
        auto client = embedded(settings);
        QStringList texts;
        for (int i = 1; i <= 6; ++i) texts.append(english_paragraphs(i * 3));
        // Six texts are announced to two pipelines, so some of them have to wait their turn.
        for (const QString& text : std::as_const(texts)) client->translate_ahead(text, u"es"_s);
        // Only half are asked for, in the order they were announced, which leaves three for
        // forget_ahead to drop.
        for (const QString& text : texts.first(3)) {
            QCOMPARE(translate_or_fail(*client, text, u"es"_s),
                     apertium::with_line_edges_of(text, apertium_command(u"eng-spa"_s, text)));
        }
        // The rest are dropped while under way; what they give back is no one's answer.
        client->forget_ahead();
        const QString text = u"The dog runs in the park.\n"_s;
        // A text that was not announced, asked for right after the drop: an answer still on its
        // way for one of the dropped texts would turn up here.
        QCOMPARE(translate_or_fail(*client, text, u"es"_s),
                 apertium::with_line_edges_of(text, apertium_command(u"eng-spa"_s, text)));
    }

    void a_mended_or_upgraded_pair_is_read_afresh() {
        DataFolder data;
        const QString text = u"The cat is black and we have a house.\n"_s;
        QVERIFY(write_file(data.file(u"modes/eng-deu.mode"_s), "lt-proc -z 'missing.bin'\n"));
        auto client = embedded(in_folder(data));
        // The mode can be read but the file it names is missing, so this text has to fail. That
        // gives the client a failure it must not hold on to.
        QVERIFY(!failure_of(*client, text, u"de"_s).startsWith(u"<no failure>"_s));
        // Mended while the program runs.
        QVERIFY(data.add_script_pair(u"eng-deu"_s, "exec cat"));
        // The same client has to notice that the mode has changed since it failed.
        QCOMPARE(translate_or_fail(*client, text, u"de"_s), text);
        // Upgraded: the next text goes through the new programs.
        QVERIFY(data.add_script_pair(u"eng-deu"_s, "exec sed -u -z 's/cat/dog/'"));
        // sed runs with -z because the texts in the stream end in NULs, and with -u so that it
        // writes each answer at once and does not keep it until its input ends. The client already
        // has a working cat for this pair and must not go on using it.
        QCOMPARE(translate_or_fail(*client, text, u"de"_s),
                 u"The dog is black and we have a house.\n"_s);
    }

    void a_missing_program_leaves_nothing_open() {
        DataFolder data;
        QVERIFY(write_file(data.file(u"modes/eng-deu.mode"_s),
                           "cat | no-such-apertium-program -x 'file' | cat\n"));
        auto client = embedded(in_folder(data));
        const auto open_files = [] { return QDir(u"/proc/self/fd"_s).entryList().size(); };
        const QString text = u"The cat is black and we have a house."_s;
        QVERIFY(failure_of(*client, text, u"de"_s).contains(u"no-such-apertium-program"_s));
        const qsizetype after_one = open_files();
        for (int file = 0; file < 5; ++file) failure_of(*client, text, u"de"_s);
        // A chain that failed goes once the event loop has seen it end.
        QTRY_VERIFY_WITH_TIMEOUT(open_files() <= after_one, 30'000);
        QVERIFY(children_of_this_process().isEmpty());
    }

    void texts_of_any_size_go_through_whole_and_in_order() {
        DataFolder data;
        // Each start of the script adds a line with its process id, so the number of lines is the
        // number of pipelines started.
        QVERIFY(data.add_script_pair(
            u"eng-deu"_s, "echo $$ >> '" + data.file(u"started"_s).toUtf8() + "'\nexec cat"));
        EmbeddedApertiumSettings settings = in_folder(data);
        settings.pipelines_per_pair = 3;
        auto client = embedded(settings);
        // Far more than any pipe holds, written while the answer is read.
        const QString text = english_paragraphs(40'000);
        // About 3 MB, thus dozens of sections. Written first and read afterwards it would hang:
        // cat would block on its full output pipe and stop reading its input.
        QCOMPARE(translate_or_fail(*client, text, u"de"_s), text);
        const QList<QByteArray> started = read_file(data.file(u"started"_s)).trimmed().split('\n');
        // One pipeline takes every section, in order, however many it could have; no reader, as
        // the detector is confident of the only language with a route.
        QCOMPARE(started.size(), 1);

        EmbeddedApertiumSettings whole = in_folder(data);
        whole.pipelines_per_pair = 1;
        // The same text with no second pipeline allowed: a single one has to take input and give
        // output at the same time.
        QCOMPARE(translate_or_fail(*embedded(whole), text, u"de"_s), text);
    }

    void no_program_outlives_the_client() {
        DataFolder data;
        QVERIFY(data.add_script_pair(u"eng-deu"_s, "exec cat"));
        {
            auto client = embedded(in_folder(data));
            QVERIFY(!translate_or_fail(*client, u"The cat is black."_s, u"de"_s)
                         .startsWith(u"FAILED"_s));
            // The programs stay after the answer, ready for the next text. Without this check the
            // last one would also pass if they had ended by themselves.
            QVERIFY(!children_of_this_process().isEmpty());
        }
        // The client went at the end of the block; its programs may need a moment more, so this is
        // tried repeatedly.
        QTRY_VERIFY(children_of_this_process().isEmpty());
    }

    void no_program_outlives_a_crash() {
        // A copy of this test in a process that starts a pipeline and is killed.
        DataFolder data;
        const QByteArray marker = "stays-warm-" + QByteArray::number(getpid());
        QVERIFY(data.add_script_pair(u"eng-deu"_s, "exec cat # " + marker));
        QProcess victim;
        // Passes the copy's error output on, so that its messages appear in this test's own log.
        victim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variable does two things: it hands over the data folder, and it makes the test in
        // the copy run instead of skipping.
        environment.insert(u"FT_CRASH_WITH_DATA"_s, data.path());
        victim.setProcessEnvironment(environment);
        // With the name of a test function as its argument, the test program runs that one and not
        // the whole list.
        victim.start(QCoreApplication::applicationFilePath(), {u"crash_with_a_warm_pipeline"_s});
        QVERIFY(victim.waitForFinished(30'000));
        // A death by SIGKILL counts as a crash. A normal exit would mean that the copy skipped its
        // test or failed before it reached the kill.
        QCOMPARE(victim.exitStatus(), QProcess::CrashExit);
        const auto scripts_running = [&] {
            QProcess pgrep;
            pgrep.start(u"pgrep"_s, {u"-f"_s, data.file(u"eng-deu.sh"_s)});
            pgrep.waitForFinished();
            return pgrep.readAllStandardOutput().trimmed();
        };
        QTRY_COMPARE(scripts_running(), QByteArray());
    }

    // The other half of the test above, run in the process that is to die. SIGKILL cannot be
    // caught, so no destructor runs and the client gets no chance to end its programs itself.
    void crash_with_a_warm_pipeline() {
        const QString data = qEnvironmentVariable("FT_CRASH_WITH_DATA");
        if (data.isEmpty()) QSKIP("run by no_program_outlives_a_crash");
        EmbeddedApertiumSettings settings;
        settings.data_folder = data;
        auto client = embedded(settings);
        // The answer does not matter; the call is there to have a pipeline running when the
        // process is killed.
        client->translate(u"The cat is black."_s, u"de"_s);
        ::kill(getpid(), SIGKILL);
    }
};

FT_TEST_GUILESS_MAIN_IN_SHARDS(TestEmbeddedApertium)
#include "test_embedded_apertium.moc"
