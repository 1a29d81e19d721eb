// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace apertium {

// The first words of a text, enough to judge its language by, in Unicode's composed form.
QString judging_sample(const QString& text);

}  // namespace apertium
