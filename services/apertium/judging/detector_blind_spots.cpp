// SPDX-License-Identifier: MIT
#include "apertium/judging/detector_blind_spots.h"

#include "apertium/judging/language_codes.h"
#include "apertium/judging/language_families.h"

using namespace Qt::StringLiterals;

namespace apertium {

bool unknown_to_the_detector(const QString& apertium_code) {
    // Its model has none of these, and takes Esperanto for English.
    static const QStringList missed{u"arg"_s, u"ast"_s, u"bre"_s, u"epo"_s,
                                    u"frp"_s, u"oci"_s, u"srd"_s, u"szl"_s};
    return missed.contains(language_of(apertium_code));
}

QStringList neighbours_the_detector_misses(std::span<const Pair> pairs, const QString& language) {
    QStringList neighbours;
    for (const Pair& pair : pairs) {
        const QString& source = pair.source;
        if (unknown_to_the_detector(source) && !neighbours.contains(source) &&
            language_of(source) != language_of(language) &&
            family_of(source) == family_of(language))
            neighbours.append(source);
    }
    return neighbours;
}

}  // namespace apertium
