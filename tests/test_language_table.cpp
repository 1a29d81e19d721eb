// SPDX-License-Identifier: MIT
#include "apertium/routes.h"
#include "language_table.h"

#include <QSet>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestLanguageTable)
#include "test_language_table.moc"
