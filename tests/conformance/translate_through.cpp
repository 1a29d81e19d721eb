// SPDX-License-Identifier: MIT
// The embedded Apertium engine on its own, for scripts/conformance to hold against the apertium
// command:
//   translate_through pairs DATA_FOLDER
//       the pairs the program finds in an Apertium data folder, one a line
//   translate_through modes DATA_FOLDER
//       the same pairs, one a line: the mode's name, its source and its target by Apertium's
//       three-letter codes ("br-fr bre fra")
//   translate_through translate DATA_FOLDER PAIR INPUT OUTPUT
//       INPUT (UTF-8) translated through PAIR, with no judging of its language, into OUTPUT; a
//       translation that fails prints its description and exits with 1
//   translate_through judge DATA_FOLDER TARGET INPUT OUTPUT
//       INPUT translated into TARGET as the program does it: its language judged, its route
//       chosen; a translation that fails prints its description and exits with 1
//   translate_through routes DATA_FOLDER TARGET INPUT [TARGET INPUT]...
//       for each INPUT, the route the program takes into TARGET, one line each: INPUT, a tab,
//       and the route's pairs ("gl-es spa-cat"), "as-is", or "fails: " and the description
//   translate_through line-edges ORIGINAL TRANSLATION OUTPUT
//       TRANSLATION in ORIGINAL's layout, as the engine gives its own translations
//   translate_through verbatim-spans INPUT
//       the spans of INPUT that pass the engine untouched, one a line: their first byte and the
//       byte after them
// Anything else that goes wrong exits with 2.
#include "apertium/format/txt_format.h"
#include "apertium/mode.h"
#include "engines/embedded_apertium.h"
#include "verbatim_spans.h"
#include "worker/worker_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

int usage() {
    QTextStream(stderr) << "Usage: translate_through pairs DATA_FOLDER\n"
                           "       translate_through modes DATA_FOLDER\n"
                           "       translate_through translate DATA_FOLDER PAIR INPUT OUTPUT\n"
                           "       translate_through judge DATA_FOLDER TARGET INPUT OUTPUT\n"
                           "       translate_through routes DATA_FOLDER TARGET INPUT "
                           "[TARGET INPUT]...\n"
                           "       translate_through line-edges ORIGINAL TRANSLATION OUTPUT\n"
                           "       translate_through verbatim-spans INPUT\n";
    return 2;
}

std::optional<QString> read_text(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "Cannot read " << path << ": " << file.errorString() << u'\n';
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

bool write_text(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 ||
        !file.flush()) {
        QTextStream(stderr) << "Cannot write " << path << ": " << file.errorString() << u'\n';
        return false;
    }
    return true;
}

int list_pairs(const QString& data_folder, bool languages) {
    QTextStream out(stdout);
    for (const apertium::Mode& mode : apertium::find_modes(apertium::modes_folder(data_folder))) {
        out << mode.name;
        if (languages) out << u' ' << mode.source << u' ' << mode.target;
        out << u'\n';
    }
    return 0;
}

// With judge, pair is the target language, and the text's language is judged.
int translate(const QString& data_folder, const QString& pair, const QString& input,
              const QString& output, bool judge) {
    std::optional<QString> text = read_text(input);
    if (!text) return 2;
    // In the engine worker, as the program runs Apertium: a pair whose library crashes or exits
    // fails its text as it does there.
    ClientSettings settings;
    settings.apertium.data_folder = data_folder;
    WorkerClient client(settings);
    QString translation;
    try {
        translation = judge ? client.translate(*std::move(text), pair)
                            : client.translate_through(*std::move(text), pair);
    } catch (const TranslationFailure& failure) {
        QTextStream(stderr) << failure.description() << u'\n';
        return 1;
    }
    return write_text(output, translation) ? 0 : 2;
}

// The route of each input into its target, judged by one client as a batch is.
int routes(const QString& data_folder, const QStringList& targets_and_inputs) {
    EmbeddedApertiumSettings settings;
    settings.data_folder = data_folder;
    EmbeddedApertiumClient client(settings);
    QTextStream out(stdout);
    for (qsizetype i = 0; i + 1 < targets_and_inputs.size(); i += 2) {
        const QString& input = targets_and_inputs[i + 1];
        const std::optional<QString> text = read_text(input);
        if (!text) return 2;
        out << input << u'\t';
        try {
            QStringList names;
            for (const apertium::Mode& mode : client.route(*text, targets_and_inputs[i]))
                names.append(mode.name);
            out << (names.isEmpty() ? u"as-is"_s : names.join(u' ')) << u'\n';
        } catch (const TranslationFailure& failure) {
            out << "fails: " << QString(failure.description()).replace(u'\n', u' ') << u'\n';
        }
        out.flush();
    }
    return 0;
}

int line_edges(const QString& original_path, const QString& translation_path,
               const QString& output) {
    const std::optional<QString> original = read_text(original_path);
    const std::optional<QString> translation = read_text(translation_path);
    if (!original || !translation) return 2;
    return write_text(output, apertium::with_line_edges_of(*original, *translation)) ? 0 : 2;
}

int verbatim_spans(const QString& input) {
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) return 2;
    QTextStream out(stdout);
    for (const verbatim::Span& span : verbatim::utf8_spans_in(file.readAll()))
        out << span.begin << u' ' << span.end << u'\n';
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The engine's pipelines are processes driven from an event loop.
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.value(0);
    if ((command == u"pairs"_s || command == u"modes"_s) && arguments.size() == 2)
        return list_pairs(arguments[1], command == u"modes"_s);
    if ((command == u"translate"_s || command == u"judge"_s) && arguments.size() == 5)
        return translate(arguments[1], arguments[2], arguments[3], arguments[4],
                         command == u"judge"_s);
    if (command == u"routes"_s && arguments.size() >= 4 && arguments.size() % 2 == 0)
        return routes(arguments[1], arguments.mid(2));
    if (command == u"line-edges"_s && arguments.size() == 4)
        return line_edges(arguments[1], arguments[2], arguments[3]);
    if (command == u"verbatim-spans"_s && arguments.size() == 2)
        return verbatim_spans(arguments[1]);
    return usage();
}
