// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace apertium {

// An installed language pair, by Apertium's codes: "eng" to "spa", "fra" to "cat_valencia".
struct Pair {
    QString source;
    QString target;
};

}  // namespace apertium
