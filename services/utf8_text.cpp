// SPDX-License-Identifier: MIT
#include "utf8_text.h"

#include <QStringDecoder>

std::optional<QString> decode_utf8_strictly(QByteArrayView bytes) {
    // Stateless: a sequence cut off at the end is an error, not a state kept for more bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}
