// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/dialogs.h"
#include "notifications/desktop_notifications.h"
#include "taskbar/taskbar_progress.h"
#include "translation_client.h"

#include <QString>
#include <QStringList>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The application on its one window: two selections made through the choosers, a target
// language typed in, and the translation run behind the Translate button. Its state is plain
// members; only select_input_files and select_output_folder change the selections.
class FileTranslator {
public:
    // Dresses root_window and builds its widgets, translating through client. Without dialogs,
    // the toolkit's own are used; without taskbar, the desktop's task bar shows a run's progress
    // through the plugin installed with the program. A batch that ends while root_window is not
    // the active window is told in a notification too, through notifications or, without them,
    // the desktop's through the plugin installed with the program.
    FileTranslator(QWidget& root_window, std::unique_ptr<TranslationClient> client,
                   std::unique_ptr<Dialogs> dialogs = nullptr,
                   std::unique_ptr<TaskbarProgress> taskbar = nullptr,
                   std::unique_ptr<DesktopNotifications> notifications = nullptr);
    Q_DISABLE_COPY_MOVE(FileTranslator)

    void select_input_files();
    void select_output_folder();
    void translate();

    const std::unique_ptr<TranslationClient> translator;
    QWidget& root;
    QStringList input_files;
    QString output_folder;
    QPushButton* select_input_button;
    QPushButton* select_output_button;
    QLabel* language_label;
    QLineEdit* language_entry;
    QPushButton* translate_button;

private:
    std::unique_ptr<Dialogs> m_dialogs;
    std::unique_ptr<TaskbarProgress> m_taskbar;
    std::unique_ptr<DesktopNotifications> m_notifications;
    bool m_running = false;
};
