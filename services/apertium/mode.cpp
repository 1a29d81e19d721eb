// SPDX-License-Identifier: MIT
#include "apertium/mode.h"

#include "failure.h"
#include "language_table.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

// "fr" → "fra", "oc_aran" → "oci_aran", "cat_valencia_uni" stays; codes the table does not know
// stay as they are.
QString three_letter_code(const QString& code) {
    const QString base = code.section(u'_', 0, 0);
    // Everything after the first underscore counts as the variant, so "cat_valencia_uni" yields
    // "valencia_uni" with its inner underscore kept.
    const QString variant = code.section(u'_', 1);
    const Language* language = LanguageTable::standard().find(base);
    const QString iso639_3 = language ? language->iso639_3 : base;
    return variant.isEmpty() ? iso639_3 : iso639_3 + u'_' + variant;
}

// Language codes are lower case; "Cyrl-Latn" and the like change a text's script, not its
// language.
bool is_language_code(const QString& code) {
    return !code.isEmpty() && code.front().isLower();
}

// The characters parse_pipeline accepts outside quotes. The list is closed: ";", "&", "<", ">",
// "(" and "*" are not on it, so redirections, command lists and globs make the parse fail instead
// of passing through as text.
bool is_plain_word_character(QChar c) {
    return c.isLetterOrNumber() || u"-_.,:/+%@="_s.contains(c);
}

}  // namespace

QString modes_folder(const QString& data_folder) {
    const QDir data(data_folder);
    return data.exists(u"modes"_s) ? data.filePath(u"modes"_s) : data.path();
}

std::vector<Mode> find_modes(const QString& modes_folder) {
    std::vector<Mode> modes;
    // A folder that does not exist gives an empty list, and so no modes.
    const QFileInfoList files =
        QDir(modes_folder).entryInfoList({u"*.mode"_s}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        // Only "-" separates languages; an underscore stays with its code, so "spa-cat_valencia"
        // still splits into two.
        const QStringList languages = file.completeBaseName().split(u'-');
        if (languages.size() != 2 || !is_language_code(languages[0]) ||
            !is_language_code(languages[1])) {
            continue;
        }
        // The name keeps the file's own spelling, while source and target are normalised to three
        // letters.
        modes.push_back({file.completeBaseName(), three_letter_code(languages[0]),
                         three_letter_code(languages[1]), file.filePath()});
    }
    return modes;
}

std::optional<QList<QStringList>> parse_pipeline(const QString& pipeline,
                                                 const QString& generator_flag) {
    // Starts with one empty command so that commands.back() is valid from the first character;
    // each pipe appends the next.
    QList<QStringList> commands{{}};
    QString word;
    bool in_word = false;  // a quoted empty word is still a word
    const auto end_word = [&] {
        if (!in_word) return;
        commands.back().append(word);
        word.clear();
        in_word = false;
    };
    // Branches that consume several characters leave i on the last one they used, and the loop's
    // own increment steps past it.
    for (qsizetype i = 0; i < pipeline.size(); ++i) {
        const QChar c = pipeline[i];
        if (c == u'\'') {
            const qsizetype close = pipeline.indexOf(u'\'', i + 1);
            if (close < 0) return std::nullopt;
            // Appends to the current word without ending it, so a'b c'd becomes the single word
            // "ab cd".
            word += QStringView(pipeline).sliced(i + 1, close - i - 1);
            in_word = true;
            i = close;
        } else if (c == u'"') {
            for (++i; i < pipeline.size() && pipeline[i] != u'"'; ++i) {
                // A shell still expands these inside double quotes. An escaped "\$" is refused
                // too: its backslash is kept as text, and the next round meets the "$".
                if (pipeline[i] == u'$' || pipeline[i] == u'`') return std::nullopt;
                // The backslash is dropped only before a quote or another backslash; before
                // anything else both characters stay.
                if (pipeline[i] == u'\\' && i + 1 < pipeline.size() &&
                    u"\"\\"_s.contains(pipeline[i + 1])) {
                    ++i;
                }
                word += pipeline[i];
            }
            if (i == pipeline.size()) return std::nullopt;
            in_word = true;
        } else if (c == u'\\' && i + 1 < pipeline.size() && pipeline[i + 1] != u'\n') {
            word += pipeline[++i];
            in_word = true;
        } else if (c == u'$' && !in_word && i + 1 < pipeline.size() &&
                   (pipeline[i + 1] == u'1' || pipeline[i + 1] == u'2') &&
                   (i + 2 == pipeline.size() || pipeline[i + 2].isSpace() ||
                    pipeline[i + 2] == u'|')) {
            // The generator's flag; the tagger's option, which a plain translation leaves out.
            if (pipeline[++i] == u'1') commands.back().append(generator_flag);
        } else if (c.isSpace()) {
            end_word();
        } else if (c == u'|') {
            end_word();
            // Refuses a leading pipe, and "||", whose second pipe finds the new command still
            // empty.
            if (commands.back().isEmpty()) return std::nullopt;
            commands.append(QStringList());
        } else if (is_plain_word_character(c)) {
            word += c;
            in_word = true;
        } else {
            return std::nullopt;  // shell syntax that a pipeline of programs does not need
        }
    }
    // The last word has no space or pipe after it to end it.
    end_word();
    // Catches empty text and a trailing pipe. From here every command has at least a program name,
    // which front() below and analyser_of rely on.
    if (commands.back().isEmpty()) return std::nullopt;
    for (const QStringList& command : std::as_const(commands)) {
        if (command.front().contains(u'=')) return std::nullopt;  // a variable assignment
    }
    return commands;
}

QList<QStringList> read_pipeline(const Mode& mode, const QString& generator_flag) {
    QProcess mode_tool;
    mode_tool.start(u"apertium-wblank-mode"_s, {u"-z"_s, mode.path});
    // waitForFinished is also false when the tool never started or ran past 30 seconds. The exit
    // code means something only after a normal exit, so that is tested first.
    if (!mode_tool.waitForFinished(30'000) || mode_tool.exitStatus() != QProcess::NormalExit ||
        mode_tool.exitCode() != 0) {
        throw TranslationFailure(
            u"Apertium could not read the %1 pair's mode file (apertium-wblank-mode: %2). "
            "Check that the apertium package is installed."_s.arg(
                mode.name, mode_tool.error() == QProcess::FailedToStart
                               ? mode_tool.errorString()
                               : QString::fromUtf8(mode_tool.readAllStandardError()).trimmed()));
    }
    std::optional<QList<QStringList>> stages =
        parse_pipeline(QString::fromUtf8(mode_tool.readAllStandardOutput()), generator_flag);
    if (!stages) {
        throw TranslationFailure(
            u"The %1 pair's mode file “%2” holds more than a pipeline of programs, so Apertium "
            "is not run with it."_s.arg(mode.name, QDir::toNativeSeparators(mode.path)));
    }
    return std::move(*stages);
}

QList<QStringList> analyser_of(const QList<QStringList>& pipeline) {
    for (qsizetype i = 0; i < pipeline.size(); ++i) {
        // Skips the program name and looks at arguments only; the + 1 needs a command that is not
        // empty.
        const bool analyser = std::any_of(
            pipeline[i].begin() + 1, pipeline[i].end(),
            [](const QString& argument) { return argument.endsWith(u"automorf.bin"_s); });
        if (analyser) return pipeline.first(i + 1);
    }
    return {};
}

}  // namespace apertium
