// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace apertium {

// Whether a language (Apertium's code: "ukr") writes every letter of words, in either case, by
// the letters its locale data lists as its own (Unicode CLDR's exemplar characters, through
// ICU): "піщана" is no Russian word, whatever Russian's analyser makes of it. True for a
// language that data does not know.
bool writes_every_letter(const QString& apertium_code, const QStringList& words);

}  // namespace apertium
