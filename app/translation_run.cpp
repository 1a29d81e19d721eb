// SPDX-License-Identifier: MIT
#include "translation_run.h"

#include "dialogs/dialogs.h"
#include "target_language.h"
#include "text_file.h"
#include "translation_client.h"

using namespace Qt::StringLiterals;

QString output_path_for(const QString& output_folder, const QString& input_file) {
    return output_folder + u'/' + input_file.sliced(input_file.lastIndexOf(u'/') + 1);
}

void run_translation(const RunRequest& request, TranslationClient& translator, Dialogs& dialogs) {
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

    for (const QString& input_file : request.input_files) {
        try {
            QString src_text = read_text_file(input_file);
            QString translation;
            try {
                // Moved in, so the client can free it early on large files.
                translation = translator.translate(std::move(src_text), target_language);
            } catch (const TranslationFailure& failure) {
                dialogs.show_error(u"Translation Error"_s, failure.description());
                return;
            }
            write_text_file(output_path_for(request.output_folder, input_file), translation);
        } catch (const FileError& error) {
            dialogs.show_error(u"File Error"_s, error.description());
            return;
        }
    }
    dialogs.show_information(u"Success"_s, u"Files translated successfully."_s);
}
