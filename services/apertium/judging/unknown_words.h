// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The words Apertium did not know, read off what it gives: a language is judged by them.
namespace apertium {

// The words in a translation that Apertium marked as unknown ("*word"), without their marks.
QStringList marked_unknown_words(const QString& translation);

// The words in an analyser's output that it found no entry for ("^Grazie/*Grazie$"), as they
// stand in the text.
QStringList unknown_words_in(QByteArrayView analysis);

}  // namespace apertium
