// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// What a text's language looks like to an offline detector (CLD2), from the first quarter
// megabyte at most.
struct DetectedLanguages {
    // The likely languages, most likely first, as lower-case codes ("en", "zh-tw"). On short
    // text this is a guess, often wrong even when the detector says it is sure.
    QStringList codes;
    // Whether the detector is sure of the first one.
    bool reliable = false;
    // The share of the text, in percent, that each of codes seems to be written in.
    QList<int> percents;
    // How many bytes of letters the detector weighed: a guess from a few words means little.
    int text_bytes = 0;
    // How well the text fits the first language, as the detector scores it per kilobyte.
    double score = 0;
};

// The detector reads no more of a text than its start, this many UTF-16 units long.
inline constexpr qsizetype detected_chars = 256 * 1024;

// hint: a language ("hr") the detector leans towards, to ask whether the text could be in it.
DetectedLanguages detect_languages(const QString& text, const QString& hint = {});
