// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>
#include <vector>

// A text up to this size goes through Apertium whole.
inline constexpr qsizetype max_section_bytes = 64 * 1024;

// Where to cut a UTF-8 text into sections that go through Apertium apart: each section's end, in
// order, the last one the text's size (none for an empty text). A text of up to max_bytes is
// never cut. A longer one is cut where Apertium's words do not change, each section as long as
// allowed: after the last empty line within max_bytes (where Apertium itself ends a sentence),
// else at the last sentence end that ICU's sentence rules for source_language (an ISO 639 code,
// two or three letters; English when empty) find, abbreviations such as "Mr." left whole; only
// a run of max_bytes with no sentence end is cut at a line end, else after a blank, else between
// two characters (never inside a CR LF), and never inside a verbatim span (verbatim_spans.h).
// The ends depend on the text alone.
std::vector<qsizetype> section_ends(QByteArrayView utf8, const QString& source_language,
                                    qsizetype max_bytes = max_section_bytes);
