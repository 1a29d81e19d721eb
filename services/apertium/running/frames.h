// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Each text goes into a pipeline between two copies of a frame, a superblank that holds the
// text's number: every Apertium program passes superblanks through untouched and in order, so
// an answer that is its text's own comes back between its own two frames. A program that ends
// a text early (a NUL of its own), joins two, or drops part of one gives an answer without
// them.
namespace apertium {

// stream between the frames of text number.
QByteArray framed(quint64 number, QByteArrayView stream);

// The answer's stream without its frames; nullopt when the answer is not text number's own:
// its frames missing or another text's, a frame inside it, or anything after its last frame.
std::optional<QByteArray> unframed(quint64 number, QByteArrayView answer);

// How much of a stream of answers, which may go on with the next text's, the first answer
// takes: up to the end of the first frame after the one that opens it (its own closing frame,
// or another's when it went wrong), or up to a NUL before that (a text ended early). nullopt
// while the stream does not reach that far yet.
std::optional<qsizetype> answer_length(QByteArrayView stream);

}  // namespace apertium
