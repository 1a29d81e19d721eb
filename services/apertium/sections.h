// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>

// Where the section of a UTF-8 text that starts at start should end, so that it holds about
// target_bytes: after a paragraph break or a line that ends a sentence, else (in a long line) at
// a sentence boundary; never inside a sentence, so a section grows rather than cut one. The end
// of the text when no such place lies beyond start + target_bytes / 2. The returned end is
// always past start, unless the text ends there.
qsizetype next_section_end(QByteArrayView utf8, qsizetype start, qsizetype target_bytes);

// The size to cut a text of text_bytes into: one section for each of the pipelines that take
// it side by side, but sections no smaller than min_bytes and no larger than max_bytes.
qsizetype section_target_bytes(qsizetype text_bytes, qsizetype pipelines, qsizetype min_bytes,
                               qsizetype max_bytes);
