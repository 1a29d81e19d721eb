// SPDX-License-Identifier: MIT
// Any answer body through the Apertium APY reply parsers.
#include "apertium_protocol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    apertium::parse_pairs(body);
    apertium::error_reason(body);
    // A translation handed on must be writable text.
    if (const std::optional<QString> text = apertium::parse_translation(body)) {
        if (!text->isValidUtf16()) std::abort();
    }
    return 0;
}
