// SPDX-License-Identifier: MIT
#include "translation_run.h"

#include "batch_end.h"
#include "batch_progress.h"
#include "dialogs/dialogs.h"
#include "target_language.h"
#include "taskbar/taskbar_progress.h"
#include "text_file.h"
#include "translation_client.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <deque>
#include <filesystem>
#include <numeric>
#include <optional>
#include <variant>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The next files of a batch are read and handed to the client ahead, so that it can work on
// them while one is written; small files would otherwise leave most of its capacity idle. A
// large file gains nothing from it and is read at its turn.
constexpr qsizetype max_files_ahead = 16;
constexpr qint64 max_bytes_ahead = 1024 * 1024;

// An input file, read: its text in UTF-8, or why it could not be read, told when its turn comes.
struct ReadFile {
    std::variant<QByteArray, FileError> content;
    qint64 bytes_ahead = 0;  // its size, when the client was told of it ahead
};

ReadFile read_now(const QString& path) {
    try {
        return {read_text_file(path)};
    } catch (const FileError& error) {
        return {error};
    }
}

// Whether two paths name one file, as the disk has them now: an output written a moment ago
// may have made either. Their text alone does not tell: on a disk that ignores case (a USB
// stick, a casefold folder) "A.txt" and "a.txt" are one file, as are two hard links.
bool same_file(const QString& a, const QString& b) {
    if (a == b) return true;
    std::error_code error;  // a file that is not there is no other file
    return std::filesystem::equivalent(QFileInfo(a).filesystemAbsoluteFilePath(),
                                       QFileInfo(b).filesystemAbsoluteFilePath(), error);
}

// The error box that ended a batch.
struct Failed {
    QString title;
    QString text;
};

// Nothing on the task bar.
class NoTaskbarProgress final : public TaskbarProgress {
public:
    void show_progress(double) override {}
    void hide_progress() override {}
};

// Nothing told of a batch's end but its box.
class NoBatchEnd final : public BatchEnd {
public:
    void translated(qsizetype) override {}
    void failed(const QString&) override {}
};

std::optional<Failed> translate_files(const RunRequest& request, const QString& target_language,
                                      TranslationClient& translator, TaskbarProgress& taskbar) {
    const QStringList& inputs = request.input_files;
    // Sizes as the run begins, so that the files add up to the whole even where an earlier
    // output of the batch replaces a later input.
    std::vector<qint64> sizes;
    sizes.reserve(static_cast<size_t>(inputs.size()));
    for (const QString& input : inputs) sizes.push_back(QFileInfo(input).size());
    BatchProgress progress(taskbar, std::reduce(sizes.begin(), sizes.end(), qint64{0}));
    translator.report_progress_to(
        [&](qint64 done, qint64 total) { progress.within_file(done, total); });
    translator.report_download_to(
        [&](qint64 done, qint64 total) { progress.downloading(done, total); });
    const auto forget = qScopeGuard([&] {
        translator.report_progress_to({});
        translator.report_download_to({});
        translator.forget_ahead();
    });
    std::deque<ReadFile> read;  // the files from the current one on that have been read
    qsizetype next_to_read = 0;
    qint64 bytes_ahead = 0;
    // Whether reading a file ahead could miss what this run writes into it before its turn.
    const auto written_before = [&](qsizetype current, qsizetype file) {
        if (!QFileInfo::exists(inputs[file])) return true;  // an earlier output may yet make it
        for (qsizetype earlier = current; earlier < file; ++earlier) {
            if (same_file(output_path_for(request.output_folder, inputs[earlier]), inputs[file]))
                return true;
        }
        return false;
    };
    const auto read_ahead = [&](qsizetype current) {
        for (; next_to_read < inputs.size() && next_to_read - current <= max_files_ahead;
             ++next_to_read) {
            const qint64 size = sizes[static_cast<size_t>(next_to_read)];
            const bool fits = bytes_ahead + size <= max_bytes_ahead;
            if (next_to_read > current && (!fits || written_before(current, next_to_read))) return;
            ReadFile file = read_now(inputs[next_to_read]);
            if (const auto* text = std::get_if<QByteArray>(&file.content); text && fits) {
                translator.translate_ahead(decode_utf8(*text), target_language);
                file.bytes_ahead = size;
                bytes_ahead += size;
            }
            read.push_back(std::move(file));
        }
    };

    for (qsizetype current = 0; current < inputs.size(); ++current) {
        read_ahead(current);
        ReadFile file = std::move(read.front());
        read.pop_front();
        try {
            bytes_ahead -= file.bytes_ahead;
            if (const auto* error = std::get_if<FileError>(&file.content)) throw *error;
            progress.begin_file(sizes[static_cast<size_t>(current)]);
            const QString output = output_path_for(request.output_folder, inputs[current]);
            QByteArray translation;
            try {
                // Moved in, so the client can free it early on large files; in UTF-8 both ways,
                // as files hold text, so that a large one is never held in UTF-16 as well.
                translation = translator.translate_utf8(
                    std::get<QByteArray>(std::move(file.content)), target_language);
            } catch (const TranslationFailure& failure) {
                return Failed{u"Translation Error"_s, failure.description()};
            } catch (const TranslationWithoutUtf8Form&) {
                throw unwritable_text(output);
            }
            write_text_file(output, std::move(translation));
            progress.end_file();
        } catch (const FileError& error) {
            return Failed{u"File Error"_s, error.description()};
        }
    }
    return std::nullopt;
}

}  // namespace

QString output_path_for(const QString& output_folder, const QString& input_file) {
    return output_folder + u'/' + input_file.sliced(input_file.lastIndexOf(u'/') + 1);
}

void run_translation(const RunRequest& request, TranslationClient& translator, Dialogs& dialogs,
                     TaskbarProgress& taskbar, BatchEnd& batch_end) {
    const QString target_language = normalize_target_language(request.language_entry);
    if (!translator.languages().contains(target_language)) {
        dialogs.show_error(u"Invalid Language"_s, u"Please enter a valid language code."_s);
        return;
    }
    // An empty folder would put the outputs at the root of the file system.
    if (!request.input_files.isEmpty() && request.output_folder.isEmpty()) {
        dialogs.show_error(u"No Output Folder"_s, u"Please select an output folder."_s);
        return;
    }
    // The progress is off the task bar, and the batch's end told, before the box that tells the
    // outcome: the box waits for the user.
    if (const std::optional<Failed> failed =
            translate_files(request, target_language, translator, taskbar)) {
        batch_end.failed(failed->title);
        dialogs.show_error(failed->title, failed->text);
        return;
    }
    batch_end.translated(request.input_files.size());
    dialogs.show_information(u"Success"_s, u"Files translated successfully."_s);
}

void run_translation(const RunRequest& request, TranslationClient& translator, Dialogs& dialogs,
                     TaskbarProgress& taskbar) {
    NoBatchEnd untold;
    run_translation(request, translator, dialogs, taskbar, untold);
}

void run_translation(const RunRequest& request, TranslationClient& translator, Dialogs& dialogs) {
    NoTaskbarProgress nowhere;
    run_translation(request, translator, dialogs, nowhere);
}
