// SPDX-License-Identifier: MIT
#include "apertium/judging/routes.h"

#include "apertium/judging/language_codes.h"
#include "apertium/judging/language_families.h"

#include <QStringList>
#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace apertium {

std::optional<size_t> pair_from(std::span<const Pair> pairs, const QString& source,
                                const QString& target) {
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].source == source && pairs[i].target == target) return i;
    }
    return std::nullopt;
}

int pivot_rank(const QString& apertium_code) {
    static const QStringList preferred{u"spa"_s, u"cat"_s, u"eng"_s, u"fra"_s, u"por"_s, u"ita"_s};
    const qsizetype index = preferred.indexOf(apertium_code);  // a variant ranks after them all
    if (index >= 0) return static_cast<int>(index);
    return language_of(apertium_code) == "epo"_L1 ? 1000 : 100;
}

namespace {

// The best chain of two pairs from source into target through a third language: the third
// language of the same family as both ends first, then as either; then by pivot_rank, then by
// code. The choice depends on the languages alone, never on the order of the mode files, so a
// pair installed later changes a route only when it offers a closer third language.
std::optional<std::pair<size_t, size_t>> pairs_through_another(std::span<const Pair> pairs,
                                                               const QString& source,
                                                               const QString& target) {
    std::optional<std::pair<size_t, size_t>> best;
    const auto key = [&](const QString& pivot) {
        const int closeness = static_cast<int>(family_of(pivot) == family_of(source)) +
                              static_cast<int>(family_of(pivot) == family_of(target));
        return std::tuple(-closeness, pivot_rank(pivot), pivot);
    };
    for (size_t first = 0; first < pairs.size(); ++first) {
        if (pairs[first].source != source || pairs[first].target == target) continue;
        const auto second = pair_from(pairs, pairs[first].target, target);
        if (!second) continue;
        if (!best || key(pairs[first].target) < key(pairs[best->first].target))
            best = std::pair{first, *second};
    }
    return best;
}

}  // namespace

std::vector<size_t> route_from(std::span<const Pair> pairs, const QString& source,
                               const QString& target, bool through_another) {
    if (const auto direct = pair_from(pairs, source, target)) return {*direct};
    if (through_another) {
        if (const auto chain = pairs_through_another(pairs, source, target))
            return {chain->first, chain->second};
    }
    return {};
}

std::vector<size_t> pairs_from(std::span<const Pair> pairs, const QString& source) {
    std::vector<size_t> from;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].source == source) from.push_back(i);
    }
    // The pairs into Apertium's broadest languages are its best kept, their analysers too.
    std::ranges::stable_sort(from, [&](size_t a, size_t b) {
        return std::tuple(pivot_rank(pairs[a].target), pairs[a].target) <
               std::tuple(pivot_rank(pairs[b].target), pairs[b].target);
    });
    return from;
}

}  // namespace apertium
