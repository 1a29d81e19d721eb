// SPDX-License-Identifier: MIT
#pragma once

#include <QChar>
#include <QList>
#include <QStringView>

// What a word is, for every part of the program that asks: a segment of text between Unicode's
// word boundaries (UAX #29) that holds a letter. A word keeps the marks, selectors and joiners
// that follow its letters (a decomposed "café" is one word, and so is "l'home"); digits alone,
// punctuation, symbols and emoji are no words.
namespace words {

// The words of text, in order, each a view into it.
QList<QStringView> of(QStringView text);

// Whether text holds a word: blank text and text without a single letter read the same in every
// language.
bool any_in(QStringView text);

// The script a word is written in, taken from its letters alone (UAX #24): Common and Inherited,
// which hold digits, punctuation, emoji, marks, selectors and joiners, never decide it.
// Script_Common for a word none of whose letters has a script of its own.
QChar::Script script_of(QStringView word);

// The longest start of text, of at most max_chars code units, that cuts no word in two; when the
// first word alone is longer, the first max_chars code units (a pair of surrogates kept whole).
QStringView start_of(QStringView text, qsizetype max_chars);

}  // namespace words
