// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/judging/pair.h"

#include <QString>
#include <span>

namespace apertium {

// Fails with what the text looks like (detected_name, or that its language could not be told)
// and the languages that reach target_code, in a few lines however many pairs are installed.
[[noreturn]] void no_route(std::span<const Pair> pairs, const QString& detected_name,
                           const QString& target_code, bool through_another,
                           const QString& service);

}  // namespace apertium
