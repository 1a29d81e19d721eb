// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace apertium {

// A program's command as a mode gives it: single-letter options (alone or run together, as
// getopt reads them) before its files.
struct CommandOptions {
    QString letters;  // every option letter, in order
    QStringList files;

    bool has(QChar letter) const { return letters.contains(letter); }
    // Whether it holds no letter outside allowed.
    bool only(const QString& allowed) const;

    // nullopt when the command has what a plain reading would get wrong (long options, an
    // option after a file, an option that takes a value), or is not in null-flush form (-z):
    // the chain ends every text with a NUL, and only such a command answers text by text.
    static std::optional<CommandOptions> of(const QStringList& command);
};

}  // namespace apertium
