// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// UTF-8 decoded strictly: nullopt for any byte sequence that is not UTF-8, a sequence cut off at
// the end included. A byte-order mark is kept as U+FEFF, wherever it stands: where QString's
// own decoding drops one that starts the bytes.
std::optional<QString> decode_utf8_strictly(QByteArrayView bytes);
