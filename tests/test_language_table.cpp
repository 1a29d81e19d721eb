// SPDX-License-Identifier: MIT
#include "apertium/judging/language_codes.h"
#include "apertium_catalogue.h"
#include "language_table.h"

#include <QSet>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

class TestLanguageTable : public QObject {
    Q_OBJECT

private slots:
    void rows_are_lower_case_and_unambiguous() {
        const LanguageTable& table = LanguageTable::standard();
        QVERIFY(table.rows().size() >= 100);
        QSet<QString> codes;
        QSet<QString> names;
        for (const Language& row : table.rows()) {
            QCOMPARE(row.code, row.code.toLower());
            QCOMPARE(row.name, row.name.toLower());
            QCOMPARE(row.code.trimmed(), row.code);
            QCOMPARE(row.name.trimmed(), row.name);
            QCOMPARE(row.iso639_3.size(), 3);
            QVERIFY2(!codes.contains(row.code), qPrintable(row.code));
            QVERIFY2(!names.contains(row.name), qPrintable(row.name));
            codes.insert(row.code);
            names.insert(row.name);
        }
        QVERIFY(!codes.intersects(names));
        // A language's ISO 639-3 code finds it too, so it must be no other row's.
        QSet<QString> iso_codes;
        for (const Language& row : table.rows()) {
            if (!row.variant.isEmpty()) continue;
            QVERIFY2(!iso_codes.contains(row.iso639_3), qPrintable(row.iso639_3));
            iso_codes.insert(row.iso639_3);
            QCOMPARE(table.find(row.iso639_3), &row);
        }
    }

    void finds_codes_and_names_exactly() {
        const LanguageTable& table = LanguageTable::standard();
        QCOMPARE(table.find(u"es"_s)->name, u"spanish"_s);
        QCOMPARE(table.find(u"german"_s)->code, u"de"_s);
        QCOMPARE(table.find(u"zh-tw"_s)->name, u"chinese (traditional)"_s);
        QVERIFY(!table.contains(u"German"_s));
        QVERIFY(!table.contains(u"ES"_s));
        QVERIFY(!table.contains(u" es"_s));
        QVERIFY(!table.contains(QString()));
    }

    void apertium_codes() {
        const LanguageTable& table = LanguageTable::standard();
        QCOMPARE(apertium::code_of(*table.find(u"es"_s)), u"spa"_s);
        QCOMPARE(apertium::code_of(*table.find(u"pt-br"_s)), u"por_BR"_s);
        QCOMPARE(apertium::code_of(*table.find(u"valencian"_s)), u"cat_valencia"_s);
    }

    void apertium_codes_of_what_people_type_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("code");
        const auto row = [](const char* code, QStringList typed) {
            QTest::newRow(code) << typed << QString::fromLatin1(code);
        };
        // Serbo-Croatian's standards are its variants in Apertium's pairs.
        row("hbs_HR", {u"hr"_s, u"croatian"_s, u"hrv"_s});
        row("hbs_SR", {u"sr"_s, u"serbian"_s, u"srp"_s});
        row("hbs_BS", {u"bs"_s, u"bosnian"_s, u"bos"_s});
        row("hbs", {u"sh"_s, u"serbo-croatian"_s, u"hbs"_s, u"cnr"_s, u"montenegrin"_s});
        // Norwegian is written in Bokmål unless Nynorsk is asked for.
        row("nob", {u"no"_s, u"norwegian"_s, u"nb"_s, u"norwegian bokmål"_s, u"nob"_s});
        row("nno", {u"nn"_s, u"norwegian nynorsk"_s, u"nno"_s});
        row("nno_e", {u"nn-e"_s, u"norwegian nynorsk (e-infinitives)"_s});
        row("zlm", {u"ms"_s, u"malay"_s, u"zlm"_s});
        row("ast", {u"ast"_s, u"asturian"_s});
        row("arg", {u"an"_s, u"aragonese"_s, u"arg"_s});
        row("frp", {u"frp"_s, u"arpitan"_s});
        row("szl", {u"szl"_s, u"silesian"_s});
        row("srd", {u"sc"_s, u"sardinian"_s, u"srd"_s});
        row("oci", {u"oc"_s, u"occitan"_s, u"oci"_s});
        row("oci_aran", {u"oc-aran"_s, u"occitan (aranese)"_s});
        row("oci_gascon", {u"oc-gascon"_s, u"occitan (gascon)"_s});
        row("cat_valencia_uni", {u"ca-valencia-uni"_s, u"catalan (valencian, unified)"_s});
        row("cat_valencia_uni_iec2017",
            {u"ca-valencia-uni-iec2017"_s, u"catalan (valencian, unified, 2017 spelling)"_s});
        row("cat_iec2017", {u"ca-iec2017"_s, u"catalan (2017 spelling)"_s});
        row("cat_pre2017", {u"ca-pre2017"_s, u"catalan (pre-2017 spelling)"_s});
        row("por_PTpre1990", {u"pt-pt-pre1990"_s, u"portuguese (portugal, pre-1990 spelling)"_s});
        row("eng_US", {u"en-us"_s, u"english (united states)"_s});
        row("spa", {u"spa"_s});
    }
    void apertium_codes_of_what_people_type() {
        QFETCH(QStringList, typed);
        QFETCH(QString, code);
        for (const QString& text : typed) {
            const Language* language = LanguageTable::standard().find(text);
            QVERIFY2(language, qPrintable(text));
            QCOMPARE(apertium::code_of(*language), code);
        }
    }

    // Each language and variant of Debian's pairs is shown by a name that, typed, reaches it, as
    // its row's code does; only the change of script is no pair.
    void every_code_of_debians_pairs_is_a_row() {
        const LanguageTable& table = LanguageTable::standard();
        const std::vector<apertium::Mode> modes = catalogue_modes();
        QCOMPARE(debian_apertium_modes.size(), 120);
        QCOMPARE(modes.size(), size_t(119));
        QVERIFY(std::ranges::none_of(
            modes, [](const apertium::Mode& mode) { return mode.name == "Cyrl-Latn"_L1; }));
        for (const apertium::Mode& mode : modes) {
            for (const QString& code : {mode.source, mode.target}) {
                const QString name = apertium::display_name(code);
                const Language* row = table.find(name.toLower());
                QVERIFY2(row, qPrintable(mode.name + u' ' + name));
                QCOMPARE(apertium::code_of(*row), code);
                QCOMPARE(table.find(row->code), row);
            }
        }
    }

    void display_names() {
        for (const auto& [code, name] : std::initializer_list<std::pair<QString, QString>>{
                 {u"spa"_s, u"Spanish"_s},
                 {u"hbs"_s, u"Serbo-Croatian"_s},
                 {u"hbs_HR"_s, u"Croatian"_s},
                 {u"nob"_s, u"Norwegian Bokmål"_s},
                 {u"zlm"_s, u"Malay"_s},
                 {u"cat_valencia_uni"_s, u"Catalan (Valencian, Unified)"_s},
                 {u"por_BR"_s, u"Portuguese (Brazil)"_s},
                 {u"nno_e_vi"_s, u"Norwegian Nynorsk (e_vi)"_s},  // a variant of a known language
                 {u"xyz"_s, u"xyz"_s},
             }) {
            QCOMPARE(apertium::display_name(code), name);
        }
    }
};

QTEST_GUILESS_MAIN(TestLanguageTable)
#include "test_language_table.moc"
