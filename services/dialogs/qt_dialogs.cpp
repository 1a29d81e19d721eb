// SPDX-License-Identifier: MIT
#include "dialogs/qt_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

QStringList QtDialogs::choose_input_files() {
    QFileDialog dialog(m_parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("Text Files (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString QtDialogs::choose_output_folder() {
    return QFileDialog::getExistingDirectory(m_parent);
}

void QtDialogs::show_error(const QString& title, const QString& text) {
    QMessageBox::critical(m_parent, title, text);
}

void QtDialogs::show_information(const QString& title, const QString& text) {
    QMessageBox::information(m_parent, title, text);
}
