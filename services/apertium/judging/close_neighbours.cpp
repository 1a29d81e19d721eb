// SPDX-License-Identifier: MIT
#include "apertium/judging/close_neighbours.h"

#include "apertium/judging/language_codes.h"

#include <algorithm>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

// Groups of languages a reader of one knows most words of the others' texts in, by what the
// analysers of Debian's pairs make of each other's catalogue text.
const std::initializer_list<QLatin1StringView> close_groups[] = {
    {"nob"_L1, "nno"_L1, "dan"_L1, "swe"_L1},
    {"glg"_L1, "por"_L1, "spa"_L1},
    {"cat"_L1, "oci"_L1, "arg"_L1},
    {"spa"_L1, "arg"_L1, "ast"_L1},
    {"zlm"_L1, "ind"_L1},
    {"hbs"_L1, "slv"_L1, "mkd"_L1, "bul"_L1},
    {"rus"_L1, "ukr"_L1, "bel"_L1},
    {"afr"_L1, "nld"_L1},
    {"ita"_L1, "srd"_L1},
    {"fra"_L1, "frp"_L1, "oci"_L1},
};

}  // namespace

bool are_close_neighbours(const QString& one, const QString& other) {
    const QString a = language_of(one);
    const QString b = language_of(other);
    if (a == b) return false;
    return std::ranges::any_of(close_groups, [&](const auto& group) {
        return std::ranges::find(group, a) != group.end() &&
               std::ranges::find(group, b) != group.end();
    });
}

QStringList close_neighbours(std::span<const Pair> pairs, const QString& language) {
    QStringList neighbours;
    for (const Pair& pair : pairs) {
        if (!neighbours.contains(pair.source) && are_close_neighbours(pair.source, language))
            neighbours.append(pair.source);
    }
    return neighbours;
}

}  // namespace apertium
