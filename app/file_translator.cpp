// SPDX-License-Identifier: MIT
#include "file_translator.h"

#include "batch_end_notification.h"
#include "busy_window.h"
#include "dialogs/qt_dialogs.h"
#include "notifications/loaded_desktop_notifications.h"
#include "taskbar/loaded_taskbar_progress.h"
#include "translation_run.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int padding = 5;  // above and below every widget

template <typename Widget, typename... Args>
Widget* place(QVBoxLayout& layout, Args&&... args) {
    auto* widget = new Widget(std::forward<Args>(args)...);
    layout.addWidget(widget, 0, Qt::AlignHCenter);
    return widget;
}

// The plugin that shows progress on the task bar, installed beside the program (CMake gives
// the path from the program's folder).
std::unique_ptr<TaskbarProgress> installed_taskbar_progress() {
    const QString plugin = QCoreApplication::applicationDirPath() +
                           QStringLiteral("/" FT_PLUGIN_DIR_FROM_PROGRAM "/launcher-entry");
    return std::make_unique<LoadedTaskbarProgress>(plugin, QStringLiteral(FT_APP_ID));
}

// The plugin that sends desktop notifications, installed beside the program too.
std::unique_ptr<DesktopNotifications> installed_desktop_notifications() {
    const QString plugin =
        QCoreApplication::applicationDirPath() +
        QStringLiteral("/" FT_PLUGIN_DIR_FROM_PROGRAM "/freedesktop-notifications");
    return std::make_unique<LoadedDesktopNotifications>(plugin, u"File Translator"_s,
                                                        QStringLiteral(FT_APP_ID));
}

}  // namespace

FileTranslator::FileTranslator(QWidget& root_window, std::unique_ptr<TranslationClient> client,
                               std::unique_ptr<Dialogs> dialogs,
                               std::unique_ptr<TaskbarProgress> taskbar,
                               std::unique_ptr<DesktopNotifications> notifications)
    : translator(std::move(client)),
      root(root_window),
      m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>(&root_window)),
      m_taskbar(taskbar ? std::move(taskbar) : installed_taskbar_progress()),
      m_notifications(notifications ? std::move(notifications)
                                    : installed_desktop_notifications()) {
    root.setWindowTitle(u"File Translator"_s);
    root.resize(400, 250);

    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, padding, 0, padding);
    layout->setSpacing(2 * padding);
    select_input_button = place<QPushButton>(*layout, u"Select Input Files"_s);
    select_output_button = place<QPushButton>(*layout, u"Select Output Folder"_s);
    language_label = place<QLabel>(*layout, u"Enter Target Language Code:"_s);
    language_entry = place<QLineEdit>(*layout);
    translate_button = place<QPushButton>(*layout, u"Translate"_s);
    layout->addStretch();  // widgets stay at the top, as a column

    QObject::connect(select_input_button, &QPushButton::clicked, &root,
                     [this] { select_input_files(); });
    QObject::connect(select_output_button, &QPushButton::clicked, &root,
                     [this] { select_output_folder(); });
    QObject::connect(translate_button, &QPushButton::clicked, &root, [this] { translate(); });
}

// Events go on being delivered while the service is asked, so an accessibility press or a queued
// click can come in on any button during a run: a second run would write over the first one's
// files, and a chooser would open over the run and change what it works on.
void FileTranslator::select_input_files() {
    if (m_running) return;
    input_files = m_dialogs->choose_input_files();
}

void FileTranslator::select_output_folder() {
    if (m_running) return;
    output_folder = m_dialogs->choose_output_folder();
}

void FileTranslator::translate() {
    if (m_running) return;
    const QScopedValueRollback running(m_running, true);
    BusyWindow busy(root, *m_dialogs);
    BatchEndNotification batch_end(*m_notifications, [this] { return root.isActiveWindow(); });
    run_translation({language_entry->text(), input_files, output_folder}, *translator, busy,
                    *m_taskbar, batch_end);
}
