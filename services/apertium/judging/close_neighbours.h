// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/judging/pair.h"

#include <QString>
#include <QStringList>
#include <span>

namespace apertium {

// The languages that pairs start from so close to language that most words of a text in one are
// words of the other too (Nynorsk, Bokmål and Danish; Galician and Portuguese; Malay and
// Indonesian): only the words one of them knows and the other does not tell them apart.
QStringList close_neighbours(std::span<const Pair> pairs, const QString& language);

// Whether two languages (Apertium's codes, any variant) are such close neighbours.
bool are_close_neighbours(const QString& one, const QString& other);

}  // namespace apertium
