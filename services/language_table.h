// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>
#include <span>

struct Language {
    // Lower case: an ISO 639-1 code ("es"), an ISO 639-3 one for a language that has none
    // ("ast"), or either with a region or variant ("pt-br", "ca-valencia-uni").
    QString code;
    QString name;      // lower-case English name
    QString iso639_3;  // the three-letter code of the base language
    // The region or variant after the base code as Apertium writes it ("BR" for "pt-br",
    // "valencia_uni"); empty when none.
    QString variant;
};

// The fixed table of languages a target may be given in.
class LanguageTable {
public:
    static const LanguageTable& standard();

    std::span<const Language> rows() const { return m_rows; }

    // The row whose code or name equals text exactly, or the language (no variant) whose
    // ISO 639-3 code it is; nullptr when there is none.
    const Language* find(QStringView text) const;
    bool contains(QStringView text) const { return find(text) != nullptr; }

private:
    explicit LanguageTable(std::span<const Language> rows) : m_rows(rows) {}
    std::span<const Language> m_rows;
};
