// SPDX-License-Identifier: MIT
#include "apertium/routes.h"
#include "failure.h"

#include <QTest>

using namespace Qt::StringLiterals;

using UnknownBySource = QHash<QString, qsizetype>;

namespace {

const std::vector<apertium::Pair> installed{
    {u"eng"_s, u"spa"_s}, {u"spa"_s, u"eng"_s}, {u"spa"_s, u"eng_US"_s},
    {u"cat"_s, u"eng"_s}, {u"fra"_s, u"spa"_s}, {u"spa"_s, u"cat_valencia"_s},
};

// The pairs as "eng>spa", joined by " + " when chained; "already" when none; the failure's
// opening words otherwise.
QString route_of(const QString& text, const DetectedLanguages& detected, const QString& target,
                 const UnknownBySource& unknown_by_source) {
    const Language* language = LanguageTable::standard().find(target);
    try {
        const std::vector<size_t> steps =
            apertium::route(installed, text, detected, *language, true, u"Apertium"_s,
                            [&](const apertium::Pair& pair, const QString&) {
                                return unknown_by_source.value(pair.source, 1000);
                            });
        if (steps.empty()) return u"already"_s;
        QStringList names;
        for (size_t step : steps)
            names.append(installed[step].source + u'>' + installed[step].target);
        return names.join(u" + "_s);
    } catch (const TranslationFailure& failure) {
        return failure.description().section(u',', 0, 0);
    }
}

}  // namespace

class TestApertiumRoutes : public QObject {
    Q_OBJECT

private slots:
    void decisions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("reliable");
        QTest::addColumn<QString>("target");
        QTest::addColumn<UnknownBySource>("unknown");
        QTest::addColumn<QString>("expected");
        using Unknown = UnknownBySource;
        const QString four_words = u"uno dos tres cuatro"_s;
        QTest::newRow("sure: the detector decides")
            << four_words << QStringList{u"es"_s} << true << u"en"_s << Unknown{} << u"spa>eng"_s;
        QTest::newRow("sure: already in the target")
            << four_words << QStringList{u"en"_s} << true << u"en"_s << Unknown{} << u"already"_s;
        QTest::newRow("sure: no route") << four_words << QStringList{u"de"_s} << true << u"en"_s
                                        << Unknown{} << u"The text looks like German"_s;
        QTest::newRow("unsure: the pair that knows the words")
            << four_words << QStringList{u"en"_s} << false << u"en"_s
            << Unknown{{u"eng"_s, 4}, {u"spa"_s, 0}, {u"cat"_s, 2}, {u"fra"_s, 4}} << u"spa>eng"_s;
        QTest::newRow("unsure: the target's own reader wins")
            << four_words << QStringList{u"en"_s} << false << u"en"_s
            << Unknown{{u"eng"_s, 0}, {u"spa"_s, 3}, {u"cat"_s, 3}, {u"fra"_s, 4}} << u"already"_s;
        QTest::newRow("unsure: a tie goes to the detector's order")
            << four_words << QStringList{u"ca"_s, u"es"_s} << false << u"en"_s
            << Unknown{{u"eng"_s, 4}, {u"spa"_s, 0}, {u"cat"_s, 0}, {u"fra"_s, 4}} << u"cat>eng"_s;
        QTest::newRow("unsure: a tie with no order is translated, not copied")
            << four_words << QStringList{} << false << u"en"_s
            << Unknown{{u"eng"_s, 0}, {u"spa"_s, 0}, {u"cat"_s, 1}, {u"fra"_s, 4}} << u"spa>eng"_s;
        QTest::newRow("unsure: through another language")
            << four_words << QStringList{u"en"_s} << false << u"en"_s
            << Unknown{{u"eng"_s, 4}, {u"spa"_s, 3}, {u"cat"_s, 3}, {u"fra"_s, 0}}
            << u"fra>spa + spa>eng"_s;
        QTest::newRow("unsure: nothing reads half of it")
            << four_words << QStringList{u"en"_s} << false << u"en"_s
            << Unknown{{u"eng"_s, 3}, {u"spa"_s, 3}, {u"cat"_s, 3}, {u"fra"_s, 4}}
            << u"The text looks like English"_s;
        QTest::newRow("a region no pair has: the language's own pairs")
            << four_words << QStringList{u"es"_s} << true << u"en-gb"_s << Unknown{}
            << u"spa>eng"_s;
        QTest::newRow("a region a pair has") << four_words << QStringList{u"es"_s} << true
                                             << u"en-us"_s << Unknown{} << u"spa>eng_US"_s;
        QTest::newRow("a named variant") << four_words << QStringList{u"es"_s} << true
                                         << u"valencian"_s << Unknown{} << u"spa>cat_valencia"_s;
    }
    void decisions() {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        QFETCH(bool, reliable);
        QFETCH(QString, target);
        QFETCH(UnknownBySource, unknown);
        QFETCH(QString, expected);
        QCOMPARE(route_of(text, {codes, reliable}, target, unknown), expected);
    }

    void words_and_marks() {
        QCOMPARE(apertium::word_count(u"Hola, ¿qué tal? 42 x-y"_s), qsizetype(5));
        QCOMPARE(apertium::marked_unknown_words(u"*Hola el *gato 2*3 *"_s), qsizetype(2));
        const QString long_text = u"palabra "_s.repeated(1000);
        const QString sample = apertium::judging_sample(long_text);
        QVERIFY(sample.size() < long_text.size() && long_text.startsWith(sample));
        QVERIFY(sample.endsWith(u"palabra"_s) || sample.endsWith(u' '));
    }
};

QTEST_GUILESS_MAIN(TestApertiumRoutes)
#include "test_apertium_routes.moc"
