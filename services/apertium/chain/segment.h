// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain_plan.h"

#include <QByteArray>

namespace apertium {

// Bytes of one text on their way into a stage.
struct Segment {
    ChainTextId text;
    QByteArray bytes;
    bool ends_text;  // its last bytes, the NUL that ends it among them
};

}  // namespace apertium
