// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Plain text in and out of an Apertium pipeline, byte for byte as Apertium's own txt
// deformatter (apertium-destxt) and reformatter (apertium-retxt) do it, without starting them
// as processes for every text; but what is no language (verbatim_spans.h) passes the pipeline
// as a superblank, as Apertium's handlers of markup pass a tag, so that no stage changes it.
namespace apertium {

// What the txt format takes as blank; "~" is Apertium's joining mark, so it is kept out of the
// words too.
bool is_stream_blank(char c);

// The stream an Apertium pipeline reads for a UTF-8 text: the pipeline's special characters
// escaped, runs of blanks other than one space, and each verbatim span, wrapped as
// "superblanks" that pass the pipeline untouched, and a sentence end marked at each paragraph break
// and at the end. NUL, which ends a text in null-flush mode, is dropped, as the deformatter drops
// it. A part of a text that does not end it (text_ends false) gets no mark at its end but for a
// paragraph break, so that the parts' streams joined are the whole text's.
QByteArray deformat_text(QByteArrayView utf8, bool text_ends = true);

// The text in a pipeline's output stream: escapes undone, superblanks opened, and the marks
// deformat_text added taken out. nullopt when the stream is not valid UTF-8.
std::optional<QString> reformat_text(QByteArrayView stream);

// translation with each line's leading and trailing white space (and controls, and a
// byte-order mark) exactly as on the same line of original, and a run of blanks inside a line
// that original does not have there (where the translation dropped a word) as one space.
// Apertium keeps every line; should the line counts differ, translation is returned as it is.
QString with_line_edges_of(const QString& original, const QString& translation);
// The same for one line of each.
QString with_line_edges(QStringView original_line, QStringView translated_line);

}  // namespace apertium
