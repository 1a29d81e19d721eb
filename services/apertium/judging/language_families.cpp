// SPDX-License-Identifier: MIT
#include "apertium/judging/language_families.h"

#include "apertium/judging/language_codes.h"

#include <algorithm>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

// Language families, so that a chain goes through a language close to both ends: a third
// language of the same family loses least on the way (Galician into Catalan through Spanish,
// not English). Languages not listed are a family of their own.
struct Family {
    QLatin1StringView name;
    std::initializer_list<QLatin1StringView> languages;
};
const Family families[] = {
    {"romance"_L1,
     {"spa"_L1, "cat"_L1, "por"_L1, "glg"_L1, "ita"_L1, "fra"_L1, "oci"_L1, "ron"_L1, "arg"_L1,
      "ast"_L1, "frp"_L1, "srd"_L1}},
    {"germanic"_L1,
     {"eng"_L1, "deu"_L1, "nld"_L1, "afr"_L1, "dan"_L1, "swe"_L1, "nob"_L1, "nno"_L1, "isl"_L1,
      "fao"_L1}},
    {"slavic"_L1,
     {"rus"_L1, "ukr"_L1, "bel"_L1, "pol"_L1, "ces"_L1, "slk"_L1, "hbs"_L1, "slv"_L1, "mkd"_L1,
      "bul"_L1, "szl"_L1}},
    {"celtic"_L1, {"bre"_L1, "cym"_L1, "gle"_L1}},
    {"malayic"_L1, {"zlm"_L1, "ind"_L1}},
};

}  // namespace

QString family_of(const QString& apertium_code) {
    QString language = language_of(apertium_code);
    for (const Family& family : families) {
        if (std::ranges::find(family.languages, language) != family.languages.end())
            return family.name;
    }
    return language;
}

}  // namespace apertium
