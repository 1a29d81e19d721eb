// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>
#include <span>

struct Language {
    QString code;      // lower case: an ISO 639-1 code, or one with a region or variant ("pt-br")
    QString name;      // lower-case English name
    QString iso639_3;  // the three-letter code of the base language
    QString variant;   // region or variant after the base code, as in "pt-br"; empty when none
};

// The fixed table of languages a target may be given in.
class LanguageTable {
public:
    static const LanguageTable& standard();

    std::span<const Language> rows() const { return m_rows; }

    // The row whose code or name equals text exactly; nullptr when there is none.
    const Language* find(QStringView text) const;
    bool contains(QStringView text) const { return find(text) != nullptr; }

    // The row with this ISO 639-3 code and no variant; nullptr when there is none.
    const Language* find_iso639_3(QStringView code) const;

private:
    explicit LanguageTable(std::span<const Language> rows) : m_rows(rows) {}
    std::span<const Language> m_rows;
};
