// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class BatchEnd;
class Dialogs;
class TaskbarProgress;
class TranslationClient;

// What one press of Translate works on.
struct RunRequest {
    QString language_entry;  // the target language as typed
    QStringList input_files;
    QString output_folder;
};

// Translates each input file, in order, into the output folder, and tells the outcome in one
// message box. The task bar shows how far the run has come, by input bytes, until the box; once
// the batch has ended, batch_end is told how, just before the box.
// Never throws: every failure ends the run with its box.
void run_translation(const RunRequest& request, TranslationClient& translator, Dialogs& dialogs,
                     TaskbarProgress& taskbar, BatchEnd& batch_end);
// The same, with the batch's end told by its box alone.
void run_translation(const RunRequest& request, TranslationClient& translator, Dialogs& dialogs,
                     TaskbarProgress& taskbar);
// The same, with no progress shown either.
void run_translation(const RunRequest& request, TranslationClient& translator, Dialogs& dialogs);

// The output folder, "/", then the input path's part after its last "/".
QString output_path_for(const QString& output_folder, const QString& input_file);
