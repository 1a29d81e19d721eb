// SPDX-License-Identifier: MIT
#include "apertium/judging/alphabet.h"
#include "apertium/judging/judge.h"
#include "apertium/judging/judging_sample.h"
#include "apertium/judging/language_codes.h"
#include "apertium/judging/unknown_words.h"
#include "apertium_catalogue.h"
#include "failure.h"
#include "words.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

// How many words each language's reader does not know (the sample's first ones); a language
// left out knows none of them, and -1 stands for a reader that cannot be run.
using UnknownBySource = QHash<QString, qsizetype>;

namespace {

// The pairs that route_of uses unless told otherwise. Spanish and Catalan go straight into
// English, while French gets there only through Spanish. The targets eng_US and cat_valencia let
// the rows ask for a region and a variant that have a pair of their own. A route's steps are
// indexes into such a list.
const std::vector<apertium::Pair> installed{
    {u"eng"_s, u"spa"_s}, {u"spa"_s, u"eng"_s}, {u"spa"_s, u"eng_US"_s},
    {u"cat"_s, u"eng"_s}, {u"fra"_s, u"spa"_s}, {u"spa"_s, u"cat_valencia"_s},
};

// Read when first used: the language table it is read with is itself a static.
const std::vector<apertium::Pair>& catalogue() {
    // Initialised at the first call and kept until the program ends, so the reference handed out,
    // and the spans made from it, stay valid.
    static const std::vector<apertium::Pair> pairs = catalogue_pairs();
    return pairs;
}

// How well the detector fits a text to the language it is asked about (its code: "hr"), when it
// then names that language; its own first guess fits 100. A language left out it does not name.
using SecondOpinions = QHash<QString, double>;

// The route's steps as "eng>spa", joined by " + " when chained; "already" when none; the
// failure's description otherwise.
QString outcome(std::span<const apertium::Pair> pairs, const QString& text,
                const DetectedLanguages& detected, const QString& target,
                const UnknownBySource& unknown_by_source, QStringList* read = nullptr,
                const SecondOpinions& second_opinions = {}) {
    const Language* language = LanguageTable::standard().find(target);
    if (!language) return u"unknown target "_s + target;
    const auto unknown_words = [&](const QStringList& languages, const QString& sample) {
        if (read) *read += languages;
        QStringList words;
        for (const QStringView word : words::of(sample)) words.append(word.toString());
        std::vector<std::optional<QStringList>> unknown;
        for (const QString& code : languages) {
            const qsizetype count = unknown_by_source.value(code, 1000);
            unknown.push_back(count < 0
                                  ? std::nullopt
                                  : std::optional(words.first(std::min(count, words.size()))));
        }
        return unknown;
    };
    const auto ask_detector = [&](const QString&, const QString& hint) {
        DetectedLanguages said = detected;
        said.score = 100;
        if (second_opinions.contains(hint)) {
            said.codes = {hint};
            said.score = second_opinions.value(hint);
        }
        return said;
    };
    try {
        apertium::LanguageJudge judge(pairs, *language, true, u"Apertium"_s, unknown_words,
                                      ask_detector);
        const std::vector<size_t> steps = judge.route(text, detected);
        if (steps.empty()) return u"already"_s;
        QStringList names;
        for (size_t step : steps) names.append(pairs[step].source + u'>' + pairs[step].target);
        return names.join(u" + "_s);
    } catch (const TranslationFailure& failure) {
        return failure.description();
    }
}

// The detector's guess on a line or two: sure or not, of most of it.
DetectedLanguages guessed(const QStringList& codes, bool reliable) {
    // Each code gets 90 as its share, also when there are several. The 30 bytes are what the tests
    // use for a single line; rules_data and a_clear_guess_is_read_by_few_data set 200 where the
    // length has to lend the guess more weight.
    return {codes, reliable, QList<int>(codes.size(), 90), 30};
}

// As outcome, with the failure's opening words only.
QString route_of(const QString& text, const DetectedLanguages& detected, const QString& target,
                 const UnknownBySource& unknown_by_source,
                 std::span<const apertium::Pair> pairs = installed) {
    // Cuts at the first comma, so "The text looks like German, and Apertium cannot ..." becomes
    // "The text looks like German". A route has no comma and comes through whole.
    return outcome(pairs, text, detected, target, unknown_by_source).section(u',', 0, 0);
}

// Readers that know the words of their language's lexicon (in small letters), and no other.
apertium::UnknownWords lexicon_readers(QHash<QString, QStringList> lexicons) {
    return [lexicons = std::move(lexicons)](const QStringList& languages, const QString& sample) {
        std::vector<std::optional<QStringList>> unknown;
        for (const QString& language : languages) {
            QStringList missed;
            for (const QStringView word : words::of(sample)) {
                if (!lexicons.value(language).contains(word.toString().toLower()))
                    missed.append(word.toString());
            }
            unknown.emplace_back(missed);
        }
        return unknown;
    };
}

// The first step of the route as "nno>dan", "already" when none, or the failure's description.
QString first_step(std::span<const apertium::Pair> pairs, const QString& text,
                   const DetectedLanguages& detected, const QString& target,
                   const apertium::UnknownWords& readers) {
    try {
        apertium::LanguageJudge judge(pairs, *LanguageTable::standard().find(target), true,
                                      u"Apertium"_s, readers, detect_languages);
        const std::vector<size_t> steps = judge.route(text, detected);
        if (steps.empty()) return u"already"_s;
        return pairs[steps.front()].source + u'>' + pairs[steps.front()].target;
    } catch (const TranslationFailure& failure) {
        return failure.description();
    }
}

}  // namespace

class TestApertiumRoutes : public QObject {
    Q_OBJECT

private slots:
    // Rows for the usual decisions, all on the pairs in installed and with the 30-byte guess of
    // guessed().
    void decisions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("reliable");
        QTest::addColumn<QString>("target");
        QTest::addColumn<UnknownBySource>("unknown");
        QTest::addColumn<QString>("expected");
        using Unknown = UnknownBySource;
        // With four words a count in the unknown column reads as quarters: 0 is a reader that
        // knows everything, 2 one that knows half, 4 one that knows nothing.
        const QString four_words = u"uno dos tres cuatro"_s;
        // The plain case: the detector's language and the best reader agree, and one pair leads to
        // the target.
        QTest::newRow("the detector's language reads it")
            << four_words << QStringList{u"es"_s} << true << u"en"_s << Unknown{{u"spa"_s, 0}}
            << u"spa>eng"_s;
        QTest::newRow("in the target language")
            << four_words << QStringList{u"en"_s} << true << u"en"_s << Unknown{{u"eng"_s, 0}}
            << u"already"_s;
        // No reader knows a word, so nothing speaks against the detector's sure guess, and German
        // has no pair: the failure names it.
        QTest::newRow("a language with no pair, that nobody reads")
            << four_words << QStringList{u"de"_s} << true << u"en"_s << Unknown{}
            << u"The text looks like German"_s;
        // Even a sure guess gives way here: English misses all four words while Spanish knows them
        // all, so the text is not taken to be in the target language already.
        QTest::newRow("the detector is wrong: the language that knows the words")
            << four_words << QStringList{u"en"_s} << true << u"en"_s
            << Unknown{{u"eng"_s, 4}, {u"spa"_s, 0}, {u"cat"_s, 2}, {u"fra"_s, 4}} << u"spa>eng"_s;
        // English knows four words, Spanish and Catalan one each, so the text counts as English
        // although the detector is unsure.
        QTest::newRow("the target's own reader wins")
            << four_words << QStringList{u"en"_s} << false << u"en"_s
            << Unknown{{u"eng"_s, 0}, {u"spa"_s, 3}, {u"cat"_s, 3}, {u"fra"_s, 4}} << u"already"_s;
        // Spanish and Catalan both know every word, and Spanish comes first in the list of pairs.
        // Catalan wins because the detector names it first.
        QTest::newRow("a tie goes to the detector's order")
            << four_words << QStringList{u"ca"_s, u"es"_s} << false << u"en"_s
            << Unknown{{u"eng"_s, 4}, {u"spa"_s, 0}, {u"cat"_s, 0}, {u"fra"_s, 4}} << u"cat>eng"_s;
        // French knows all the words but has no pair into English, so the route is chained: into
        // Spanish first, then from Spanish into English.
        QTest::newRow("through another language")
            << four_words << QStringList{u"en"_s} << false << u"en"_s
            << Unknown{{u"eng"_s, 4}, {u"spa"_s, 3}, {u"cat"_s, 3}, {u"fra"_s, 0}}
            << u"fra>spa + spa>eng"_s;
        // The best readers know one word in four and the detector is unsure, which is too little
        // to translate on.
        QTest::newRow("nobody reads half of it: written as it is")
            << four_words << QStringList{u"en"_s} << false << u"en"_s
            << Unknown{{u"eng"_s, 3}, {u"spa"_s, 3}, {u"cat"_s, 3}, {u"fra"_s, 4}} << u"already"_s;
        // English also knows just one word in four, but here the detector is sure of it, and that
        // is enough to use its pair.
        QTest::newRow("nobody reads half of it, the detector's sure language knows a few words")
            << four_words << QStringList{u"en"_s} << true << u"es"_s
            << Unknown{{u"eng"_s, 3}, {u"spa"_s, 3}, {u"fra"_s, 4}} << u"eng>spa"_s;
        // The same sure guess without a single known word no longer counts, and the text is left
        // as it is. Together with the row before, this fixes the line between one word and none.
        QTest::newRow("nobody reads half of it, the detector's sure language knows none")
            << four_words << QStringList{u"en"_s} << true << u"es"_s
            << Unknown{{u"eng"_s, 4}, {u"spa"_s, 3}, {u"fra"_s, 4}} << u"already"_s;
        // Spanish is the target and knows two words of four. Half is not enough to pass a text off
        // as Spanish when the detector is sure of a language that has no pair.
        QTest::newRow("a language with no pair, half read by another: named")
            << four_words << QStringList{u"pt"_s} << true << u"es"_s
            << Unknown{{u"eng"_s, 4}, {u"spa"_s, 2}, {u"fra"_s, 3}}
            << u"The text looks like Portuguese"_s;
        // The detector is just as sure here, but French knows all four words and overrules it.
        QTest::newRow("a language with no pair, but another knows every word")
            << four_words << QStringList{u"et"_s} << true << u"en"_s
            << Unknown{{u"eng"_s, 4}, {u"spa"_s, 3}, {u"fra"_s, 0}} << u"fra>spa + spa>eng"_s;
        // A count of -1 makes the reader return nullopt. The judge must go on with Catalan, not
        // fail and not take Spanish for a language that knows nothing.
        QTest::newRow("a reader that cannot run is left out")
            << four_words << QStringList{u"es"_s} << false << u"en"_s
            << Unknown{{u"spa"_s, -1}, {u"cat"_s, 0}} << u"cat>eng"_s;
        // The list has pairs into eng and eng_US but none for Britain, so the region is dropped
        // and the plain English pair is used.
        QTest::newRow("a region no pair has: the language's own pairs")
            << four_words << QStringList{u"es"_s} << true << u"en-gb"_s << Unknown{{u"spa"_s, 0}}
            << u"spa>eng"_s;
        // Spanish has a pair into eng as well, and it comes earlier in the list: the region's own
        // pair has to be preferred to it.
        QTest::newRow("a region a pair has")
            << four_words << QStringList{u"es"_s} << true << u"en-us"_s << Unknown{{u"spa"_s, 0}}
            << u"spa>eng_US"_s;
        // The target is typed as a variant's name and must reach the variant's pair; installed has
        // none into plain Catalan.
        QTest::newRow("a named variant")
            << four_words << QStringList{u"es"_s} << true << u"valencian"_s
            << Unknown{{u"spa"_s, 0}} << u"spa>cat_valencia"_s;
    }
    void decisions() {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        QFETCH(bool, reliable);
        QFETCH(QString, target);
        QFETCH(UnknownBySource, unknown);
        QFETCH(QString, expected);
        QCOMPARE(route_of(text, guessed(codes, reliable), target, unknown), expected);
    }

    // Each of the judge's rules, with the detector's whole say: its languages, how sure it is, of
    // how much of the text, from how many bytes.
    void rules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("reliable");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("target");
        QTest::addColumn<UnknownBySource>("unknown");
        QTest::addColumn<QString>("expected");
        using Unknown = UnknownBySource;
        // Twelve words, so a reader that misses 8 of them knows a third, and one that misses 2
        // knows five in six.
        const QString hindi = u"यह पाठ हिंदी में लिखा गया है और इसे पढ़ा जाना चाहिए"_s;
        // Ten words, which lets the counts below be read as tenths.
        const QString latin = u"uno dos tres cuatro cinco seis siete ocho nueve diez"_s;
        // Eight words. The row that gives Macedonian 6 unknown words leaves it two it knows.
        const QString cyrillic = u"Прикажи радарска мапа на градот и нешто друго"_s;
        const QStringList hi{u"hi"_s};
        // No words in any language: names, numbers, placeholders.
        QTest::newRow("only numbers and acronyms")
            << u"%s 42 GTK GNOME 3.14"_s << QStringList{u"en"_s} << true << 120 << u"es"_s
            << Unknown{} << u"already"_s;
        // Words in another script neither count against the text's language nor for a Latin one.
        QTest::newRow("Latin names in Devanagari text")
            << hindi + u" GNOME Firefox Linux Ubuntu Debian"_s << hi << true << 30 << u"ur"_s
            << Unknown{{u"hin"_s, 0}, {u"spa"_s, 0}, {u"eng"_s, 0}} << u"hin>urd"_s;
        // The detector names the target's own language, which elsewhere can mean that nothing is
        // to be done. But the letters are Devanagari, and the Hindi reader knows ten of the twelve
        // words, so the text still has to go from Hindi into Urdu.
        QTest::newRow("Devanagari into Urdu: Hindi, one language in two scripts")
            << hindi << QStringList{u"ur"_s} << false << 30 << u"ur"_s << Unknown{{u"hin"_s, 2}}
            << u"hin>urd"_s;
        // The confident detector's language is taken though its analyser knows few words...
        QTest::newRow("sure of Hindi, which knows a third of the words")
            << hindi << hi << true << 200 << u"ur"_s << Unknown{{u"hin"_s, 8}} << u"hin>urd"_s;
        // The row before, but from 30 bytes instead of 200: the short guess must not lose to a
        // reader that knows a third of the words when no other reader knows any.
        QTest::newRow("sure of Hindi on a line, which knows a third of the words")
            << hindi << hi << true << 30 << u"ur"_s << Unknown{{u"hin"_s, 8}} << u"hin>urd"_s;
        // ...and when its analyser cannot run, so that its route tells what failed.
        QTest::newRow("sure of English, whose analyser cannot run")
            << latin << QStringList{u"en"_s} << true << 200 << u"es"_s
            << Unknown{{u"eng"_s, -1}, {u"spa"_s, 9}} << u"eng>spa"_s;
        // ...unless another language knows clearly more.
        QTest::newRow("sure of Spanish, but Galician knows clearly more")
            << latin << QStringList{u"es"_s} << true << 200 << u"en"_s
            << Unknown{{u"spa"_s, 4}, {u"glg"_s, 0}} << u"glg>eng"_s;
        // Spanish knows nine words and Galician ten. From 200 bytes a sure guess withstands that
        // small lead; in the row before, with six words against ten, it does not.
        QTest::newRow("sure of Spanish, Galician knows a little more")
            << latin << QStringList{u"es"_s} << true << 200 << u"en"_s
            << Unknown{{u"spa"_s, 1}, {u"glg"_s, 0}} << u"spa>eng"_s;
        // Readers about as good are told apart by the detector's order; one clearly better wins.
        QTest::newRow("a line the detector calls Spanish, that Galician knows better")
            << latin << QStringList{u"es"_s} << true << 30 << u"en"_s
            << Unknown{{u"spa"_s, 1}, {u"glg"_s, 0}} << u"glg>eng"_s;
        // Both readers know everything, and the pair out of Spanish comes first in the list, so
        // the result shows that the detector's order decides.
        QTest::newRow("a tie on a line: the detector's order")
            << latin << QStringList{u"gl"_s} << false << 30 << u"en"_s
            << Unknown{{u"spa"_s, 0}, {u"glg"_s, 0}} << u"glg>eng"_s;
        // A language the detector does not know is not overruled by one it names with no pair.
        QTest::newRow("Breton the detector calls Welsh")
            << latin << QStringList{u"cy"_s} << true << 200 << u"fr"_s
            << Unknown{{u"bre"_s, 2}, {u"spa"_s, 7}} << u"bre>fra"_s;
        // Finnish has no pair and no reader in this list. Esperanto knows all ten words, so the
        // guess is dropped rather than named in a failure.
        QTest::newRow("Esperanto the detector calls Finnish")
            << latin << QStringList{u"fi"_s} << true << 30 << u"en"_s
            << Unknown{{u"epo"_s, 0}, {u"spa"_s, 2}} << u"epo>eng"_s;
        // Spanish is the target and knows half of the words, yet the text must not pass for
        // Spanish, as Esperanto knows them all. There is no pair from Esperanto into Spanish, so
        // the route goes through English.
        QTest::newRow("Esperanto that Spanish half knows")
            << latin << QStringList{u"en"_s} << false << 30 << u"es"_s
            << Unknown{{u"epo"_s, 0}, {u"spa"_s, 5}, {u"eng"_s, 8}} << u"epo>eng + eng>spa"_s;
        // Galician knows seven words in ten and has a pair into Spanish, but that is not enough
        // against a sure guess of Portuguese. In the Esperanto rows above the reader knew all ten.
        QTest::newRow("a language with no pair that a reader knows most of: named")
            << latin << QStringList{u"pt"_s} << true << 30 << u"es"_s
            << Unknown{{u"glg"_s, 3}, {u"spa"_s, 4}} << u"The text looks like Portuguese"_s;
        // Nobody knows most: the detector's sure language, else as it is.
        QTest::newRow("nobody knows most, the detector is sure of a language with no pair")
            << latin << QStringList{u"de"_s} << true << 30 << u"en"_s << Unknown{}
            << u"The text looks like German"_s;
        // The row before with an unsure detector: there is no language to name, so the text is
        // left as it is.
        QTest::newRow("nobody knows most, the detector is unsure")
            << latin << QStringList{u"de"_s} << false << 30 << u"en"_s << Unknown{} << u"already"_s;
        // English knows one word in ten here and its pair is not used. In decisions_data it knows
        // one in four, with an equally sure detector, and its pair is used.
        QTest::newRow("placeholder Latin the detector calls English")
            << latin << QStringList{u"en"_s} << true << 30 << u"es"_s
            << Unknown{{u"eng"_s, 9}, {u"spa"_s, 8}} << u"already"_s;
        // The sure language with no route into the target is named unless its own analyser knows
        // clearly fewer words than the best reader: the detector is often sure and wrong on a line.
        QTest::newRow("sure of Romanian, whose analyser knows few words: the best reader")
            << latin << QStringList{u"ro"_s} << true << 30 << u"es"_s
            << Unknown{{u"spa"_s, 3}, {u"ron"_s, 8}} << u"already"_s;
        // Romanian's one pair leads into Catalan, and no pair goes on from there, so it has no
        // route into Spanish. Knowing seven words, as many as Spanish, it is named; in the row
        // before it knew two and Spanish won, which is the target, so nothing was to be done.
        QTest::newRow("sure of Romanian, whose analyser knows as many: named")
            << latin << QStringList{u"ro"_s} << true << 30 << u"es"_s
            << Unknown{{u"spa"_s, 3}, {u"ron"_s, 3}} << u"The text looks like Romanian"_s;
        // Text in a script other than Latin and the target's is never written as it is.
        QTest::newRow("a Hindi line whose analyser knows no word, into Urdu")
            << hindi << hi << true << 30 << u"ur"_s << Unknown{} << u"hin>urd"_s;
        // Serbian has a route through hbs, but that reader knows nothing here, while Macedonian
        // knows two words of eight. So few are enough because the other choices are worse.
        QTest::newRow("Macedonian the detector calls Serbian, read only in Latin script")
            << cyrillic << QStringList{u"sr"_s} << true << 30 << u"en"_s << Unknown{{u"mkd"_s, 6}}
            << u"mkd>eng"_s;
        // An unsure guess that nobody backs leaves Latin text as it is, as in the German row
        // above. Cyrillic text into English has to fail instead, or an unread text would be passed
        // off as English.
        QTest::newRow("Cyrillic nobody reads a word of")
            << cyrillic << QStringList{u"sr"_s} << false << 30 << u"en"_s << Unknown{}
            << u"The language of the text could not be told"_s;
    }
    void rules() {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        QFETCH(bool, reliable);
        QFETCH(int, bytes);
        QFETCH(QString, target);
        QFETCH(UnknownBySource, unknown);
        QFETCH(QString, expected);
        // The order of this list must not matter for the rows about ties, which expect the
        // detector's order. Adding a pair can give a language a reader, or open a chain, and so
        // change rows that rely on there being no route.
        const std::vector<apertium::Pair> pairs{
            {u"eng"_s, u"spa"_s}, {u"spa"_s, u"eng"_s}, {u"glg"_s, u"eng"_s}, {u"glg"_s, u"spa"_s},
            {u"hin"_s, u"urd"_s}, {u"urd"_s, u"hin"_s}, {u"epo"_s, u"eng"_s}, {u"bre"_s, u"fra"_s},
            {u"spa"_s, u"fra"_s}, {u"ron"_s, u"cat"_s}, {u"hbs"_s, u"eng"_s}, {u"mkd"_s, u"eng"_s}};
        // Unlike guessed(), this takes the number of bytes from the row, as several rows differ
        // from their neighbour in nothing but 30 or 200.
        const DetectedLanguages detected{codes, reliable, QList<int>(codes.size(), 90), bytes};
        QCOMPARE(outcome(pairs, text, detected, target, unknown).section(u',', 0, 0), expected);
    }

    // The detector's languages and the target's read first; the rest only when those leave it
    // open, a few at a time, closest first, until one knows every word.
    void reads_only_what_the_decision_needs_data() {
        QTest::addColumn<qsizetype>("words");
        QTest::addColumn<bool>("reliable");
        QTest::addColumn<UnknownBySource>("unknown");
        QTest::addColumn<QStringList>("read");
        using Unknown = UnknownBySource;
        const QStringList first{u"spa"_s, u"eng"_s};
        // Its close neighbours read too, unless it knows every word: the words only one of them
        // knows decide.
        const QStringList neighbours{u"por"_s, u"glg"_s};
        QTest::newRow("the detector's language knows every word")
            << qsizetype(4) << false << Unknown{{u"spa"_s, 0}} << first;
        QTest::newRow("it knows nine words in ten")
            << qsizetype(40) << false << Unknown{{u"spa"_s, 4}} << first + neighbours;
        const QStringList others{u"cat"_s, u"fra"_s, u"por"_s, u"ita"_s,
                                 u"glg"_s, u"deu"_s, u"epo"_s};
        QTest::newRow("short, it knows most of them: the others read too")
            << qsizetype(4) << true << Unknown{{u"spa"_s, 1}} << first + others;
        QTest::newRow("long, it knows most of them: the others read too")
            << qsizetype(60) << true << Unknown{{u"spa"_s, 20}} << first + others;
        QTest::newRow("long, it knows nearly all: its close neighbours alone read it")
            << qsizetype(60) << true << Unknown{{u"spa"_s, 5}} << first + neighbours;
        // Four at a time: the same family as the detector's language first, then the target's,
        // then the rest; within each, Apertium's broadest languages first.
        QTest::newRow("nobody knows most: the others read, until one knows every word")
            << qsizetype(4) << false << Unknown{{u"spa"_s, 3}, {u"ita"_s, 0}}
            << first + others.first(4);
        QTest::newRow("else goes on to the next four")
            << qsizetype(4) << false << Unknown{{u"spa"_s, 3}, {u"glg"_s, 0}} << first + others;
    }
    void reads_only_what_the_decision_needs() {
        QFETCH(qsizetype, words);
        QFETCH(bool, reliable);
        QFETCH(UnknownBySource, unknown);
        QFETCH(QStringList, read);
        // Spanish and its neighbours, German, and Esperanto, into English.
        std::vector<apertium::Pair> pairs{{u"eng"_s, u"spa"_s}, {u"spa"_s, u"eng"_s}};
        for (const QString& source :
             {u"epo"_s, u"deu"_s, u"por"_s, u"ita"_s, u"glg"_s, u"fra"_s, u"cat"_s})
            pairs.push_back({source, u"eng"_s});
        QStringList asked;
        outcome(pairs, u"palabra "_s.repeated(words), guessed({u"es"_s}, reliable), u"en"_s,
                unknown, &asked);
        QCOMPARE(asked, read);
    }

    // The detector's clear guess: nothing reads the text where no installed language could be
    // mistaken for it, else its own reader alone, when that knows nearly every word.
    void a_clear_guess_is_read_by_few_data() {
        QTest::addColumn<QStringList>("sources");  // each with a pair into English
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<UnknownBySource>("unknown");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("read");
        using Unknown = UnknownBySource;
        const QStringList german_spanish{u"deu"_s, u"spa"_s};
        // German and Spanish are not easily confused, so a sure guess from 200 bytes is enough:
        // the expected list of readers is empty.
        QTest::newRow("no language it could be mistaken for")
            << german_spanish << QStringList{u"es"_s} << 200 << Unknown{} << u"spa>eng"_s
            << QStringList{};
        // With a single source there is nothing to choose between, so even a guess from 30 bytes
        // needs no reader.
        QTest::newRow("the only way to read it, on a line")
            << QStringList{u"deu"_s} << QStringList{u"de"_s} << 30 << Unknown{} << u"deu>eng"_s
            << QStringList{};
        // Galician could be mistaken for Spanish, so the guess has to be confirmed. Spanish knows
        // 58 words of 60, and Galician and English are not asked.
        QTest::newRow("one of its family installed: its reader alone")
            << QStringList{u"spa"_s, u"glg"_s} << QStringList{u"es"_s} << 200
            << Unknown{{u"spa"_s, 2}} << u"spa>eng"_s << QStringList{u"spa"_s};
        // The detector takes Aragonese for English, sure, on a hundred bytes.
        QTest::newRow("one it cannot know installed: its reader alone")
            << QStringList{u"deu"_s, u"arg"_s} << QStringList{u"de"_s} << 200
            << Unknown{{u"deu"_s, 0}} << u"deu>eng"_s << QStringList{u"deu"_s};
        // Spanish knows only 40 words of 60, so the judge falls back to the usual reading. Spanish
        // stands in the list once: what it has read already is not asked for again.
        QTest::newRow("its reader knows less: the others read too")
            << QStringList{u"spa"_s, u"glg"_s} << QStringList{u"es"_s} << 200
            << Unknown{{u"spa"_s, 20}, {u"glg"_s, 0}} << u"glg>eng"_s
            << QStringList{u"spa"_s, u"eng"_s, u"glg"_s};
        // Two languages from the detector are no clear guess. Both read the text, in the
        // detector's order, and then the target's reader.
        QTest::newRow("a second language the detector found: read as before")
            << german_spanish << QStringList{u"de"_s, u"es"_s} << 200
            << Unknown{{u"deu"_s, 0}, {u"spa"_s, 30}} << u"deu>eng"_s
            << QStringList{u"deu"_s, u"spa"_s, u"eng"_s};
        // From 30 bytes, with a second source installed, the guess is not trusted unread. German
        // then knows every word, so Spanish is not needed.
        QTest::newRow("on a line: read as before")
            << german_spanish << QStringList{u"de"_s} << 30 << Unknown{{u"deu"_s, 0}}
            << u"deu>eng"_s << QStringList{u"deu"_s, u"eng"_s};
    }
    void a_clear_guess_is_read_by_few() {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, codes);
        QFETCH(int, bytes);
        QFETCH(UnknownBySource, unknown);
        QFETCH(QString, expected);
        QFETCH(QStringList, read);
        std::vector<apertium::Pair> pairs;
        for (const QString& source : sources) pairs.push_back({source, u"eng"_s});
        // Makes English a source too, so that the target has a reader of its own and can appear in
        // the lists. The row with one source does without, as it is about there being no choice at
        // all.
        if (sources.size() > 1) pairs.push_back({u"eng"_s, u"spa"_s});
        const DetectedLanguages detected{codes, true, QList<int>(codes.size(), 90), bytes};
        QStringList asked;
        // Must come before the comparison of asked, which is filled while outcome() runs.
        QCOMPARE(outcome(pairs, u"Wort "_s.repeated(60), detected, u"en"_s, unknown, &asked),
                 expected);
        QCOMPARE(asked, read);
    }

    // The detector knows no Occitan: Occitan text is Catalan to it, even long and when sure.
    void a_neighbour_the_detector_does_not_know_reads_too_data() {
        QTest::addColumn<UnknownBySource>("unknown");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("expected");
        using Unknown = UnknownBySource;
        QTest::newRow("Catalan") << Unknown{{u"cat"_s, 2}, {u"oci"_s, 20}}
                                 << QStringList{u"cat"_s, u"eng"_s, u"oci"_s} << u"cat>eng"_s;
        QTest::newRow("Catalan it knows every word of")
            << Unknown{{u"cat"_s, 0}, {u"oci"_s, 20}} << QStringList{u"cat"_s, u"eng"_s}
            << u"cat>eng"_s;
        QTest::newRow("Occitan") << Unknown{{u"cat"_s, 20}, {u"oci"_s, 3}}
                                 << QStringList{u"cat"_s, u"eng"_s, u"oci"_s} << u"oci>eng"_s;
    }
    void a_neighbour_the_detector_does_not_know_reads_too() {
        QFETCH(UnknownBySource, unknown);
        QFETCH(QStringList, read);
        QFETCH(QString, expected);
        const std::vector<apertium::Pair> pairs{
            {u"eng"_s, u"spa"_s}, {u"cat"_s, u"eng"_s}, {u"oci"_s, u"eng"_s}, {u"spa"_s, u"eng"_s}};
        QStringList asked;
        QCOMPARE(outcome(pairs, u"paraula "_s.repeated(60), guessed({u"ca"_s}, true), u"en"_s,
                         unknown, &asked),
                 expected);
        QCOMPARE(asked, read);
    }

    void chains_go_through_the_closest_language_data() {
        QTest::addColumn<QString>("detected");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("pairs");  // "glg>eng", in the order the modes are found
        QTest::addColumn<QString>("expected");
        // Two chains of the same length lead to Catalan, one through English and one through
        // Spanish. The pairs of the English one come first, so taking the first chain found would
        // give the wrong answer.
        const QStringList galician{u"glg>eng"_s, u"eng>cat"_s, u"glg>spa"_s, u"spa>cat"_s};
        QTest::newRow("Galician into Catalan: Spanish, not English")
            << u"gl"_s << u"ca"_s << galician << u"glg>spa + spa>cat"_s;
        QStringList reversed = galician;
        // Reverses a copy; galician itself is used again in the next row.
        std::reverse(reversed.begin(), reversed.end());
        QTest::newRow("whatever the order of the mode files")
            << u"gl"_s << u"ca"_s << reversed << u"glg>spa + spa>cat"_s;
        // Basque has pairs to and from Spanish, which puts more links around the right middle
        // language without offering a new way to Catalan.
        QTest::newRow("an unrelated pair installed later changes nothing")
            << u"gl"_s << u"ca"_s << QStringList{u"eus>spa"_s, u"spa>eus"_s} + galician
            << u"glg>spa + spa>cat"_s;
        // The chain through Esperanto is listed first and is as short as the other, but Spanish is
        // the closer step between French and English.
        QTest::newRow("Esperanto last")
            << u"fr"_s << u"en"_s
            << QStringList{u"fra>epo"_s, u"epo>eng"_s, u"fra>spa"_s, u"spa>eng"_s}
            << u"fra>spa + spa>eng"_s;
        // Three middle languages would do, and Spanish is listed last, so the choice between
        // equals has to come from a fixed ranking.
        QTest::newRow("equally close: Spanish before Galician and Catalan")
            << u"en"_s << u"pt"_s << QStringList{u"eng>glg"_s, u"glg>por"_s, u"eng>cat"_s,
                                                 u"cat>por"_s, u"eng>spa"_s, u"spa>por"_s}
            << u"eng>spa + spa>por"_s;
    }
    void chains_go_through_the_closest_language() {
        QFETCH(QString, detected);
        QFETCH(QString, target);
        QFETCH(QStringList, pairs);
        QFETCH(QString, expected);
        std::vector<apertium::Pair> installed_pairs;
        // "glg>eng" is split at the '>' into the source glg and the target eng, and the row's
        // order is kept.
        for (const QString& pair : std::as_const(pairs))
            installed_pairs.push_back({pair.section(u'>', 0, 0), pair.section(u'>', 1)});
        // Turns the detector's code into the one the pairs use, "gl" into "glg". The result of
        // find() is used unchecked, so a row must name a language that the table has. That
        // language then knows every word, which leaves the choice of the chain as the one open
        // question.
        const QString source = LanguageTable::standard().find(detected)->iso639_3;
        QCOMPARE(outcome(installed_pairs, u"uno dos tres cuatro"_s, guessed({detected}, true),
                         target, {{source, 0}}),
                 expected);
    }

    // A language's variants have analysers from different packages, one of which may know a few
    // more words: text the language's own analyser reads too goes by the language's own pairs.
    void a_variant_read_best_goes_by_its_language_pairs() {
        const std::vector<apertium::Pair> pairs{
            {u"cat"_s, u"eng"_s}, {u"oci"_s, u"cat"_s}, {u"oci_aran"_s, u"cat"_s}};
        const QString text = u"paraula "_s.repeated(60);
        // Of 60 words Aranese knows 57, Occitan 54 and Catalan 30. Aranese is ahead, but Occitan
        // reads the text well too, so the route starts from plain Occitan.
        QCOMPARE(outcome(pairs, text, guessed({u"ca"_s}, true), u"ca"_s,
                         {{u"cat"_s, 30}, {u"oci"_s, 6}, {u"oci_aran"_s, 3}}),
                 u"oci>cat"_s);
        // Now Occitan knows just 20 words, and the variant's own pair is taken.
        QCOMPARE(outcome(pairs, text, guessed({u"ca"_s}, true), u"ca"_s,
                         {{u"cat"_s, 30}, {u"oci"_s, 40}, {u"oci_aran"_s, 3}}),
                 u"oci_aran>cat"_s);
    }

    // Each of Debian's pairs is taken for a text in its language into its target, typed by the
    // target's code or name.
    void every_catalogue_pair_is_reached_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        // The rows are made from the catalogue, so a pair added there is tested without a change
        // here. The row's name, such as "eng>spa", can be given on the command line to run that
        // pair alone.
        for (const apertium::Pair& pair : catalogue()) {
            QTest::addRow("%s>%s", qPrintable(pair.source), qPrintable(pair.target))
                << pair.source << pair.target;
        }
    }
    void every_catalogue_pair_is_reached() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        // The row is looked up by the name shown to the user, so this also checks that each
        // target's display name can be typed back in. A null row would be dereferenced below,
        // hence the QVERIFY.
        const Language* row =
            LanguageTable::standard().find(apertium::display_name(target).toLower());
        QVERIFY(row);
        // A few words in the source's own script.
        QString words = u"uno dos tres cuatro"_s;
        // Words in another script than the language's do not count for its reader, so Latin words
        // would leave these sources with nothing to be judged on.
        if (apertium::script_of(source) == QChar::Script_Cyrillic) words = u"один два три"_s;
        if (apertium::script_of(source) == QChar::Script_Devanagari) words = u"एक दो तीन"_s;
        if (apertium::script_of(source) == QChar::Script_Arabic) words = u"ایک دو تین"_s;
        for (const QString& typed : {row->code, row->name}) {
            // The detector says nothing at all here, so the source is found by its reader alone,
            // and the route must be the one direct pair, not a chain.
            QCOMPARE(route_of(words, {}, typed, {{source, 0}}, catalogue()),
                     source + u'>' + target);
        }
    }

    // What the detector calls a language, as the catalogue's pairs name it.
    void detector_codes_reach_their_pairs_data() {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("reliable");
        QTest::addColumn<QString>("target");
        QTest::addColumn<UnknownBySource>("unknown");
        QTest::addColumn<QString>("expected");
        using Unknown = UnknownBySource;
        // The route's language knows the words, or (for a route into the text's own language)
        // the detector's, or nobody.
        const auto sure = [](const char* name, const QString& code, const QString& target,
                             const QString& expected, const QString& reader = {}) {
            // A route such as "hbs>eng" tells which language has to know the words. Where a
            // failure or "already" is expected there is no route to take it from, and the caller
            // may name the reader; if it does not, no language knows any.
            const QString source = expected.contains(u'>') ? expected.section(u'>', 0, 0) : reader;
            QTest::newRow(name) << QStringList{code} << true << target << Unknown{{source, 0}}
                                << expected;
        };
        // Sure of Norwegian, not of which written standard: the pair that knows the words, and
        // the detector's order when both do.
        const auto norwegian = [](const char* name, const QString& code, const QString& target,
                                  const Unknown& unknown, const QString& expected) {
            // Takes the whole table of unknown words, as these rows turn on how two readers
            // compare.
            QTest::newRow(name) << QStringList{code} << true << target << unknown << expected;
        };
        // The text has three words, so a count of 2 leaves the other standard one word that it
        // knows.
        const Unknown bokmal{{u"nob"_s, 0}, {u"nno"_s, 2}};
        const Unknown nynorsk{{u"nob"_s, 2}, {u"nno"_s, 0}};
        const Unknown either{{u"nob"_s, 0}, {u"nno"_s, 0}};
        norwegian("no, bokmål", u"no"_s, u"da"_s, bokmal, u"nob>dan"_s);
        norwegian("no, nynorsk", u"no"_s, u"da"_s, nynorsk, u"nno>dan"_s);
        // "no" does not say which standard is meant. With both readers equal it goes to Bokmål, as
        // "nb" does, while "nn" below goes to Nynorsk.
        norwegian("no, either", u"no"_s, u"da"_s, either, u"nob>dan"_s);
        norwegian("nb, either", u"nb"_s, u"da"_s, either, u"nob>dan"_s);
        norwegian("nn, either", u"nn"_s, u"da"_s, either, u"nno>dan"_s);
        norwegian("no, bokmål into nynorsk", u"no"_s, u"nn"_s, bokmal, u"nob>nno"_s);
        norwegian("no, nynorsk into bokmål", u"no"_s, u"nb"_s, nynorsk, u"nno>nob"_s);
        // "Norwegian" as a target takes in Bokmål, so a Bokmål text needs no step.
        norwegian("no, bokmål into norwegian", u"no"_s, u"norwegian"_s, bokmal, u"already"_s);
        // Told apart by nothing, a translation is the honest choice: an untranslated copy must
        // never pass for one.
        norwegian("nn, either, into its e-infinitive form", u"nn"_s,
                  apertium::display_name(u"nno_e"_s).toLower(), {{u"nno"_s, 0}, {u"nno_e"_s, 0}},
                  u"nno>nno_e"_s);
        // The detector has a code for each standard, but the pairs have one source, hbs, for them
        // all; this row and the next four must end there.
        sure("hr", u"hr"_s, u"en"_s, u"hbs>eng"_s);
        sure("sr", u"sr"_s, u"en"_s, u"hbs>eng"_s);
        sure("bs", u"bs"_s, u"sl"_s, u"hbs>slv"_s);
        sure("sh", u"sh"_s, u"mk"_s, u"hbs>mkd"_s);
        sure("sr-me", u"sr-me"_s, u"en"_s, u"hbs>eng"_s);
        // The text's reader is hbs and the target a form of the same language, so the answer is
        // that nothing is to be done, not a failure for want of a pair.
        sure("hr into croatian", u"hr"_s, u"croatian"_s, u"already"_s, u"hbs"_s);
        sure("ms", u"ms"_s, u"id"_s, u"zlm>ind"_s);
        sure("id into malay", u"id"_s, u"malay"_s, u"ind>zlm"_s);
        // As a target a standard does matter: the catalogue has pairs into hbs_HR, hbs_SR and
        // hbs_BS, and the three names must reach them. Serbo-Croatian itself goes to plain hbs.
        sure("into croatian", u"en"_s, u"croatian"_s, u"eng>hbs_HR"_s);
        sure("into serbian", u"mk"_s, u"sr"_s, u"mkd>hbs_SR"_s);
        sure("into bosnian", u"sl"_s, u"bosnian"_s, u"slv>hbs_BS"_s);
        sure("into serbo-croatian", u"en"_s, u"sh"_s, u"eng>hbs"_s);
        sure("into asturian", u"es"_s, u"asturian"_s, u"spa>ast"_s);
        sure("into aranese", u"ca"_s, u"oc-aran"_s, u"cat>oci_aran"_s);
        sure("from german", u"de"_s, u"hr"_s, u"The text looks like German"_s);
        // The failure must use the language the detector named, Croatian, and not the name of the
        // hbs pairs that would read it.
        sure("from croatian", u"hr"_s, u"de"_s, u"The text looks like Croatian"_s);
        // Unsure, both written standards of Norwegian read the text.
        QTest::newRow("Takk for hjelpen.")
            << QStringList{u"no"_s} << false << u"da"_s
            << Unknown{{u"nob"_s, 1}, {u"nno"_s, 0}, {u"dan"_s, 2}} << u"nno>dan"_s;
    }
    // The text is Cyrillic if the language that knows its words is, since words in the wrong
    // script would not count. key(0) gives a language with no unknown word; where both Norwegian
    // standards have none either may come back, and both are written in Latin letters.
    void detector_codes_reach_their_pairs() {
        QFETCH(QStringList, codes);
        QFETCH(bool, reliable);
        QFETCH(QString, target);
        QFETCH(UnknownBySource, unknown);
        QFETCH(QString, expected);
        // In the script of the language that knows its words.
        const QString text = apertium::script_of(unknown.key(0)) == QChar::Script_Cyrillic
                                 ? u"Хвала на помоћи."_s
                                 : u"Takk for hjelpen."_s;
        QCOMPARE(route_of(text, guessed(codes, reliable), target, unknown, catalogue()), expected);
    }

    // A variant's own pairs when they are installed, else its language's.
    void a_standard_of_serbo_croatian_falls_back_to_its_pairs() {
        // The catalogue has pairs into hbs_HR and its like, and
        // detector_codes_reach_their_pairs_data expects those. Here plain hbs is the only target,
        // so six ways of typing a standard must all settle for it.
        const std::vector<apertium::Pair> only_hbs{{u"eng"_s, u"hbs"_s}};
        for (const QString& target :
             {u"hr"_s, u"croatian"_s, u"sr"_s, u"serbian"_s, u"bs"_s, u"bosnian"_s}) {
            QCOMPARE(
                route_of(u"one two"_s, guessed({u"en"_s}, true), target, {{u"eng"_s, 0}}, only_hbs),
                u"eng>hbs"_s);
        }
    }

    // Compares whole messages through outcome(), as route_of would cut off the part with the
    // lists.
    void failure_names_each_language_once() {
        // Spanish has four pairs in installed and Catalan is also the target of one, but each name
        // may appear once. French is told apart because it reaches English only through Spanish.
        QCOMPARE(outcome(installed, u"eins zwei"_s, guessed({u"de"_s}, true), u"en"_s, {}),
                 u"The text looks like German, and Apertium cannot translate it into English. It "
                 "translates into English only from Catalan and Spanish, and through another "
                 "language from French."_s);
        // The direct sources are listed by name, while the longer list of chained ones shrinks to
        // a count. Both depend on the catalogue, so adding a pair there may change this text.
        QCOMPARE(outcome(catalogue(), u"eins zwei"_s, guessed({u"de"_s}, true), u"en"_s, {}),
                 u"The text looks like German, and Apertium cannot translate it into English. It "
                 "translates into English only from Basque, Catalan, Esperanto, Galician, "
                 "Icelandic, Macedonian, Serbo-Croatian and Spanish, and through another "
                 "language from 9 others."_s);
    }

    // Into every target of the catalogue, with all of its pairs installed.
    void failure_with_the_whole_catalogue_is_short() {
        QSet<QString> codes;
        for (const apertium::Pair& pair : catalogue()) codes << pair.source << pair.target;
        QSet<QString> names;
        for (const QString& code : std::as_const(codes)) names << apertium::display_name(code);
        // Matches the counts that may stand in place of names, such as "9 others" or "1 other
        // language", so that they can be told from languages.
        const QRegularExpression counted(u"^\\d+ (others?|other languages?|languages)$"_s);
        QSet<QString> targets;
        // A set, so a target that several sources share is tried once.
        for (const apertium::Pair& pair : catalogue()) targets << pair.target;
        for (const QString& target : std::as_const(targets)) {
            const QString name = apertium::display_name(target);
            const QString failure =
                outcome(catalogue(), u"eins zwei"_s, guessed({u"de"_s}, true), name.toLower(), {});
            // The placeholder stands in the text twice, and the single arg() fills both.
            const QString opening =
                u"The text looks like German, and Apertium cannot translate "
                "it into %1. It translates into %1 only from "_s.arg(name);
            QVERIFY2(failure.startsWith(opening) && failure.endsWith(u'.'), qPrintable(failure));
            QVERIFY2(failure.size() <= 250, qPrintable(failure));
            // Looks for raw codes as whole words. An underscore counts as part of a word, so "hbs"
            // does not match inside "hbs_HR"; that one is found by its own entry in codes.
            for (const QString& code : std::as_const(codes)) {
                QVERIFY2(!failure.contains(QRegularExpression(u"\\b%1\\b"_s.arg(code))),
                         qPrintable(failure));
            }
            // Cuts off the opening and the full stop and splits the rest into names. The long
            // separator has to come first in the expression: with ", " before it, the comma would
            // match alone and leave "and through another language from" stuck to a name.
            QStringList listed =
                failure.sliced(opening.size())
                    .chopped(1)
                    .split(QRegularExpression(u", and through another language from |, | and "_s));
            // Counts are not language names and would fail the check below.
            listed.removeIf([&](const QString& item) { return counted.match(item).hasMatch(); });
            // The set drops repeated names, so equal sizes mean that no language is listed twice,
            // not even once as direct and once as chained.
            QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());
            for (const QString& language : std::as_const(listed)) {
                // What is left must be display names from the catalogue, and the target must not
                // be offered as a source for itself.
                QVERIFY2(names.contains(language) && language != name, qPrintable(failure));
            }
        }
    }

    // The detector's sure language has no route into the target: asked whether the text could be
    // in a reader's language, the detector may name it and fit it better than its own guess.
    void a_second_opinion_data() {
        QTest::addColumn<UnknownBySource>("unknown");
        QTest::addColumn<SecondOpinions>("opinions");
        QTest::addColumn<QString>("expected");
        using Unknown = UnknownBySource;
        // Of ten words hbs knows seven and Slovenian four, while the detector is sure of Czech,
        // which has no pair here.
        const Unknown most{{u"hbs"_s, 3}, {u"slv"_s, 6}};
        // Asked about Croatian, the detector fits it at 120 against 100 for its own guess, so the
        // guess of Czech is given up.
        QTest::newRow("it names the reader's language, and fits it better")
            << most << SecondOpinions{{u"hr"_s, 120}} << u"hbs>eng"_s;
        QTest::newRow("it names it, but fits it worse: its own guess stands")
            << most << SecondOpinions{{u"hr"_s, 80}} << u"The text looks like Czech"_s;
        // Without an entry ask_detector repeats Czech, so naming hbs as the best reader is not
        // enough by itself.
        QTest::newRow("it does not name it")
            << most << SecondOpinions{} << u"The text looks like Czech"_s;
        // Both readers know three words of ten, so they cannot decide. The detector fits both
        // languages better than Czech, and Slovenian wins with 130 against 110.
        QTest::newRow("nobody knows most: the language it then names")
            << Unknown{{u"hbs"_s, 7}, {u"slv"_s, 7}}
            << SecondOpinions{{u"hr"_s, 110}, {u"sl"_s, 130}} << u"slv>eng"_s;
        // Croatian would win with 130, but hbs is left out of the table and so knows no word. The
        // lower score for Slovenian must be taken, which shows that the other was not considered.
        QTest::newRow("a reader that knows no word is not asked about")
            << Unknown{{u"slv"_s, 7}} << SecondOpinions{{u"hr"_s, 130}, {u"sl"_s, 110}}
            << u"slv>eng"_s;
    }
    void a_second_opinion() {
        QFETCH(UnknownBySource, unknown);
        QFETCH(SecondOpinions, opinions);
        QFETCH(QString, expected);
        const std::vector<apertium::Pair> pairs{
            {u"hbs"_s, u"eng"_s}, {u"slv"_s, u"eng"_s}, {u"eng"_s, u"spa"_s}};
        const QString text = u"uno dos tres cuatro cinco seis siete ocho nueve diez"_s;
        // No list of readers is passed, as the opinions are what counts here.
        QCOMPARE(outcome(pairs, text, guessed({u"cs"_s}, true), u"en"_s, unknown, nullptr, opinions)
                     .section(u',', 0, 0),
                 expected);
    }

    // Readers as good as each other: the one whose language writes every letter of the text.
    void letters_break_a_tie_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The і is a Ukrainian letter that Russian lacks. Although the detector says Russian,
        // which is also the target, the text has to be translated from Ukrainian.
        QTest::newRow("a letter Russian does not write") << u"Сильна піщана буря"_s << u"ukr>rus"_s;
        QTest::newRow("letters both write: the detector's order")
            << u"Сильна песчаная буря"_s << u"already"_s;
    }
    void letters_break_a_tie() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Each language has a pair into the other, so both have a reader; each reader misses one
        // word of three, and only the letters or the detector can tell them apart.
        const std::vector<apertium::Pair> pairs{{u"ukr"_s, u"rus"_s}, {u"rus"_s, u"ukr"_s}};
        QCOMPARE(outcome(pairs, text, guessed({u"ru"_s}, false), u"ru"_s,
                         {{u"rus"_s, 1}, {u"ukr"_s, 1}}),
                 expected);
    }
    void the_letters_a_language_writes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("writes");
        QTest::newRow("Ukrainian і, in Russian") << u"rus"_s << u"піщана"_s << false;
        // In capitals on purpose: the case of a letter must not matter.
        QTest::newRow("in Ukrainian") << u"ukr"_s << u"ПІЩАНА"_s << true;
        QTest::newRow("Swedish ö, in Danish") << u"dan"_s << u"snöblandat"_s << false;
        QTest::newRow("in Swedish") << u"swe"_s << u"Snöblandat"_s << true;
        QTest::newRow("Czech ř, in Spanish") << u"spa"_s << u"Dvořák"_s << false;
        // The locale data is asked for the language before the underscore. The raised dot in the
        // word is not a letter and must not count against Catalan.
        QTest::newRow("a variant, by its language") << u"cat_valencia"_s << u"col·lecció"_s << true;
        // Aragonese has no letters of its own in the locale data: any letter may be its.
        QTest::newRow("a language the data does not know") << u"arg"_s << u"añada"_s << true;
    }
    void the_letters_a_language_writes() {
        QFETCH(QString, language);
        QFETCH(QString, word);
        QFETCH(bool, writes);
        QCOMPARE(apertium::writes_every_letter(language, {word}), writes);
    }

    // The words a reader is weighed on: no printf conversion's letters, nothing of an address, a
    // path or a file name; words joined by a slash are text.
    void words_that_count_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("words");
        QTest::newRow("printf conversions")
            << u"%'d archivos de %2$s en %-5s carpetas %ld"_s << qsizetype(4);
        QTest::newRow("addresses, paths, file names")
            << u"Mira http://gnome.org/x y yo@example.com o (/usr/share/doc) o ~/Documentos o "
               "Locations.xml.in"_s
            << qsizetype(5);
        QTest::newRow("words joined by a slash") << u"entrada/salida y km/h"_s << qsizetype(5);
        QTest::newRow("sentences run together are one word, as in Unicode")
            << u"Fin.Sigue el texto"_s << qsizetype(3);
        QTest::newRow("an acronym among small letters") << u"Instala GTK ahora"_s << qsizetype(2);
        QTest::newRow("a notice in capitals") << u"PLEASE READ THIS CAREFULLY"_s << qsizetype(4);
    }
    void words_that_count() {
        QFETCH(QString, text);
        QFETCH(qsizetype, words);
        const std::vector<apertium::Pair> pairs{{u"spa"_s, u"eng"_s}, {u"eng"_s, u"spa"_s}};
        const auto knows_all = [](const QStringList& languages, const QString&) {
            return std::vector<std::optional<QStringList>>(static_cast<size_t>(languages.size()),
                                                           QStringList{});
        };
        apertium::LanguageJudge judge(pairs, *LanguageTable::standard().find(u"en"_s), true,
                                      u"Apertium"_s, knows_all, detect_languages);
        judge.route(text, guessed({u"de"_s}, false));
        QVERIFY(!judge.readings().empty());
        QCOMPARE(judge.readings().front().words, words);
    }

    // Whatever the judge decides for a text, it decides for the text with everyday decorations
    // between its words: emoji and their selectors, skin tones, joiners, flags, keycaps,
    // bullets, arrows and symbols. Each reader knows the words of its own language.
    void decorations_change_nothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        const QString spanish = u"Gracias por todo lo que hiciste por nosotros ayer"_s;
        const QString english = u"Thanks for everything you did for us yesterday"_s;
        QTest::newRow("Spanish into English") << spanish << u"en"_s;
        QTest::newRow("Spanish into Spanish") << spanish << u"es"_s;
        QTest::newRow("English into Spanish") << english << u"es"_s;
        QTest::newRow("a word of Spanish into Spanish") << u"Gracias"_s << u"es"_s;
        QTest::newRow("a word of English into Spanish") << u"Thanks"_s << u"es"_s;
        QTest::newRow("a word of Spanish into English") << u"Gracias"_s << u"en"_s;
    }
    void decorations_change_nothing() {
        QFETCH(QString, text);
        QFETCH(QString, target);
        const apertium::UnknownWords readers = lexicon_readers({
            {u"spa"_s, u"gracias por todo lo que hiciste nosotros ayer"_s.split(u' ')},
            {u"eng"_s, u"thanks for everything you did us yesterday"_s.split(u' ')},
        });
        const std::vector<apertium::Pair> pairs{{u"eng"_s, u"spa"_s}, {u"spa"_s, u"eng"_s}};
        const auto judged = [&](const QString& each) {
            return first_step(pairs, each, detect_languages(each), target, readers)
                .section(u'>', 0, 0);
        };
        const QString plain = judged(text);
        QVERIFY2(plain == "already"_L1 || plain == "spa"_L1 || plain == "eng"_L1,
                 qPrintable(plain));
        const QStringList decorations{
            u"❤️"_s, u"✔️"_s,   u"⚠️"_s,  u"👍🏽"_s, u"👨‍👩‍👧"_s,
            u"🇪🇸"_s,     u"1️⃣"_s,  u"•"_s,       u"→"_s,        u"©"_s,
            u"™"_s,      u"😀"_s,        u"‍"_s,     u"️"_s,      u"★"_s,
            u"…"_s,      u"🙏🏻"_s, u"#️⃣"_s, u"☺"_s,        u"✨"_s};
        const QStringList words = text.split(u' ');
        for (const QString& decoration : decorations) {
            const QString after_each = words.join(u' ' + decoration + u' ') + u' ' + decoration;
            const QString at_the_end = text + u' ' + decoration;
            const QString before = decoration + u' ' + text;
            for (const QString& decorated : {after_each, at_the_end, before})
                QVERIFY2(judged(decorated) == plain,
                         qPrintable(decorated + u" → "_s + judged(decorated)));
        }
    }

    // Close neighbours' readers know most words of each other's texts, and the detector mixes
    // them up: the words only one of them knows decide, on a line and on a long text the
    // detector is confident of alike.
    void words_only_one_neighbour_knows_decide_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        // Twenty words all three know, and one or two that only one of them knows.
        const QString shared =
            u"det er en fil som kan ha mange ord i seg og den står her for alle til bruk nå "_s;
        const QString nynorsk = shared + u"ikkje. "_s;
        const QString bokmal = shared + u"ikke blir. "_s;
        const QString danish = shared + u"bliver. "_s;
        const QString spanish_words =
            u"no se puede abrir el fichero de la carpeta que tiene muchas palabras para todos los usuarios con "_s;
        const QString aragonese = spanish_words + u"obchecto. "_s;
        const QString spanish = spanish_words + u"objeto. "_s;
        QTest::newRow("Nynorsk, long")
            << nynorsk.repeated(20) << QStringList{u"no"_s} << 800 << u"da"_s << u"nno>dan"_s;
        QTest::newRow("Nynorsk, a line")
            << nynorsk << QStringList{u"no"_s, u"da"_s} << 40 << u"da"_s << u"nno>dan"_s;
        QTest::newRow("Bokmål, long")
            << bokmal.repeated(20) << QStringList{u"no"_s} << 800 << u"da"_s << u"nob>dan"_s;
        QTest::newRow("Bokmål, a line")
            << bokmal << QStringList{u"da"_s, u"no"_s} << 40 << u"da"_s << u"nob>dan"_s;
        QTest::newRow("Danish, a line")
            << danish << QStringList{u"no"_s} << 40 << u"sv"_s << u"dan>swe"_s;
        QTest::newRow("Aragonese into Spanish")
            << aragonese << QStringList{u"es"_s} << 40 << u"es"_s << u"arg>spa"_s;
        QTest::newRow("Aragonese, long, into Spanish")
            << aragonese.repeated(20) << QStringList{u"es"_s} << 800 << u"es"_s << u"arg>spa"_s;
        QTest::newRow("Spanish into Spanish")
            << spanish << QStringList{u"es"_s} << 40 << u"es"_s << u"already"_s;
    }
    void words_only_one_neighbour_knows_decide() {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        QFETCH(int, bytes);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        // Each reader knows the shared words and its own.
        const QStringList norwegian =
            u"det er en fil som kan ha mange ord i seg og den står her for alle til bruk nå"_s
                .split(u' ');
        const QStringList spanish_lexicon =
            u"no se puede abrir el fichero de la carpeta que tiene muchas palabras para todos los usuarios con"_s
                .split(u' ');
        const apertium::UnknownWords readers = lexicon_readers({
            {u"nno"_s, norwegian + QStringList{u"ikkje"_s}},
            {u"nob"_s, norwegian + QStringList{u"ikke"_s, u"blir"_s}},
            {u"dan"_s, norwegian + QStringList{u"ikke"_s, u"bliver"_s}},
            {u"spa"_s, spanish_lexicon + QStringList{u"objeto"_s}},
            {u"arg"_s, spanish_lexicon + QStringList{u"obchecto"_s}},
        });
        const std::vector<apertium::Pair> pairs{
            {u"nno"_s, u"dan"_s}, {u"nob"_s, u"dan"_s}, {u"dan"_s, u"nob"_s}, {u"dan"_s, u"swe"_s},
            {u"nob"_s, u"swe"_s}, {u"arg"_s, u"spa"_s}, {u"spa"_s, u"arg"_s}};
        const DetectedLanguages detected{codes, true, QList<int>(codes.size(), 90), bytes};
        QCOMPARE(first_step(pairs, text, detected, target, readers), expected);
    }

    void marks_of_unknown_words() {
        QCOMPARE(apertium::marked_unknown_words(u"*Hola el *gato 2*3 * *d'a *café\u0301"_s),
                 (QStringList{u"Hola"_s, u"gato"_s, u"d'a"_s, u"café\u0301"_s}));
    }

    // The sample is cut at a word's start, composed, and never longer than its bound, whatever
    // the text holds.
    void the_judging_sample_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sample");
        const QString words = u"palabras "_s.repeated(300);  // the 223rd starts at 1,998
        QTest::newRow("short, decomposed") << u"cafe\u0301 noir"_s << u"caf\u00e9 noir"_s;
        QTest::newRow("cut before the word that crosses the bound") << words << words.first(1998);
        QTest::newRow("one endless word") << u"a"_s.repeated(300'000) << u"a"_s.repeated(2000);
        QTest::newRow("an endless word of astral letters")
            << u"\U0001D400"_s.repeated(150'000) << u"\U0001D400"_s.repeated(1000);
    }
    void the_judging_sample() {
        QFETCH(QString, text);
        QFETCH(QString, sample);
        QCOMPARE(apertium::judging_sample(text), sample);
    }
};

QTEST_GUILESS_MAIN(TestApertiumRoutes)
#include "test_apertium_routes.moc"
