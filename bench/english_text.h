// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Plain English prose of about the given size, made of everyday sentences in paragraphs with
// blank lines between them; the same seed gives the same text.
QString english_text(qsizetype approximate_chars, unsigned seed);
