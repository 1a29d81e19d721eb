// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The languages a text is most likely written in, most likely first, as lower-case codes
// ("en", "zh-tw"). Offline; looks at the first quarter megabyte at most. Very short or
// indeterminate text is taken as English.
QStringList detect_languages(const QString& text);
