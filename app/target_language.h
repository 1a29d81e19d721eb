// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The typed target language as it is checked and sent: white space (Unicode White_Space and
// the separators U+001C..U+001F) removed at both ends, then Unicode full lower-casing, the
// same in every locale.
QString normalize_target_language(const QString& typed);
