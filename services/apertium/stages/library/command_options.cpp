// SPDX-License-Identifier: MIT
#include "apertium/stages/library/command_options.h"

#include <algorithm>

namespace apertium {

bool CommandOptions::only(const QString& allowed) const {
    return std::all_of(letters.begin(), letters.end(),
                       [&](QChar letter) { return allowed.contains(letter); });
}

std::optional<CommandOptions> CommandOptions::of(const QStringList& command) {
    CommandOptions options;
    for (qsizetype i = 1; i < command.size(); ++i) {
        const QString& argument = command[i];
        if (argument.startsWith(u'-') && argument.size() > 1) {
            if (!options.files.isEmpty() || argument.startsWith(u"--")) return std::nullopt;
            for (const QChar letter : QStringView(argument).sliced(1)) {
                if (!letter.isLetter()) return std::nullopt;
                options.letters += letter;
            }
        } else {
            options.files.append(argument);
        }
    }
    if (!options.has(u'z')) return std::nullopt;
    return options;
}

}  // namespace apertium
