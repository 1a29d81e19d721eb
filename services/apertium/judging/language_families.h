// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace apertium {

// The family of a language ("romance" for "cat_valencia"), or the language itself when it has
// none listed: a third language of the same family loses least in a chain.
QString family_of(const QString& apertium_code);

}  // namespace apertium
