// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace apertium {

// A language pair installed as a mode file: "eng-spa.mode", "fr-es.mode", "spa-cat_valencia.mode".
struct Mode {
    QString name;    // "fr-es"
    QString source;  // the languages as Apertium's three-letter codes with any variant: "fra"
    QString target;  // "spa", "cat_valencia"
    QString path;    // the mode file
};

// The folder that holds the mode files under an Apertium data folder such as /usr/share/apertium
// (or the folder itself, when it holds them).
QString modes_folder(const QString& data_folder);

// The pairs whose mode files are in the modes folder, sorted by name. Modes that are not a pair
// of two languages (Apertium's "eco-fr-es" style variants, the "Cyrl-Latn" change of script)
// are left out.
std::vector<Mode> find_modes(const QString& modes_folder);

// A mode's pipeline as the programs to start, each with its arguments: the text of a mode
// file, "prog -x 'file' | prog2 $1 'file'", split as the shell would, with $1 replaced by
// generator_flag and $2 by nothing. nullopt for anything beyond plain words, quotes and pipes
// (redirections, variables, command lists), which no pair needs and which must never run.
std::optional<QList<QStringList>> parse_pipeline(const QString& pipeline,
                                                 const QString& generator_flag);

// The mode's pipeline as Apertium's own tool gives it, exactly as the apertium command runs it, in
// null-flush form: parsed as parse_pipeline does. Throws TranslationFailure when the mode file
// cannot be read or holds more than a pipeline of programs.
QList<QStringList> read_pipeline(const Mode& mode, const QString& generator_flag);

// The first programs of a pipeline, up to and including its morphological analyser (the program
// that reads the pair's "automorf" dictionary): enough to tell known words from unknown ones.
// Empty when the pipeline has no such program.
QList<QStringList> analyser_of(const QList<QStringList>& pipeline);

}  // namespace apertium
