// SPDX-License-Identifier: MIT
#pragma once

#include "language_table.h"

#include <QString>
#include <QStringList>

// Apertium's codes for languages, the language table's rows and the detector's codes they stand
// for, and the names a person reads.
namespace apertium {

// The code Apertium uses for a row of the language table ("eng", "por_BR", "cat_valencia");
// Croatian, Serbian and Bosnian are variants of Serbo-Croatian ("hbs_HR"), and Norwegian is
// Bokmål ("nob").
QString code_of(const Language& language);

// A person's name for a language: "Spanish", "Croatian" for "hbs_HR", "Catalan (Valencian,
// Unified)" for "cat_valencia_uni"; a variant the table lacks keeps its code in brackets.
QString display_name(const QString& apertium_code);

// "cat_valencia" → "cat": the language whatever its variant.
QString language_of(const QString& apertium_code);

// The languages, by Apertium's codes, of a text the detector puts in detector_code ("no" is
// "nob" or "nno"); name, when given, gets the language's name. Empty for a code the language
// table does not know.
QStringList detected_sources(const QString& detector_code, QString* name = nullptr);

// The detector's code for a language by Apertium's code ("hbs" → "hr"), empty when the language
// table does not know it.
QString detector_code_of(const QString& apertium_code);

}  // namespace apertium
