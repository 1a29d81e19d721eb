// SPDX-License-Identifier: MIT
#pragma once

#include "failure.h"
#include "plain_text.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

// A file could not be read or written; the description names the file and the reason.
class FileError : public Failure {
public:
    using Failure::Failure;
};

// Reads a whole UTF-8 text file as its bytes: checked strictly, a leading byte-order mark kept,
// CR LF and lone CR read as LF. Throws FileError.
QByteArray read_text_file(const QString& path);

// Creates or replaces a file with text in UTF-8 without a byte-order mark, each LF written as
// the platform's line end. The file is replaced only once all of it is written, so a failure
// leaves an existing file as it was; a file that holds these bytes already is not touched.
// Throws FileError.
void write_text_file(const QString& path, const QString& text);
void write_text_file(const QString& path, QByteArray utf8);

// Why a translated text with a character that has no UTF-8 form (a lone surrogate) cannot be
// written at path.
FileError unwritable_text(const QString& path);

// The text rules the two above are made of.
QString with_lf_line_ends(QString text);
QByteArray with_lf_line_ends(QByteArray utf8);
QString with_platform_line_ends(QString text);
QByteArray with_platform_line_ends(QByteArray utf8);
