// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <array>
#include <optional>

// What every part of the program takes plain text to be.

// UTF-8 decoded strictly: nullopt for any byte sequence that is not UTF-8, a sequence cut off at
// the end included. A byte-order mark is kept as U+FEFF, wherever it stands: where QString's
// own decoding drops one that starts the bytes.
std::optional<QString> decode_utf8_strictly(QByteArrayView bytes);

// The program's own UTF-8 (what it wrote, or a program gave back), decoded as its texts are: a
// byte-order mark kept as U+FEFF, and a byte that is no UTF-8 as U+FFFD. The decoder keeps what
// a piece's end cuts into for the next piece.
QStringDecoder utf8_decoder();
QString decode_utf8(QByteArrayView bytes);

// Sentence ends that need no blank after them: the ideographic full stop and the full-width
// exclamation and question marks, in UTF-8.
inline constexpr std::array<QByteArrayView, 3> full_width_sentence_ends{"\u3002", "\uff01",
                                                                        "\uff1f"};

// Where the next sentence starts when one ends at index of a UTF-8 text, else -1: after a full
// stop, question or exclamation mark and the blanks after it, or right after a full-width one
// (which needs no blank). Whether a sentence really starts there is the caller's judgement.
qsizetype sentence_start_after(QByteArrayView utf8, qsizetype index);

// Whether a character is layout rather than content: white space, controls and the byte-order
// mark, which services drop or replace.
bool is_layout(char16_t c);

// text without the layout at its start and end.
QStringView without_layout(QStringView text);
