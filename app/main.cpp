// SPDX-License-Identifier: MIT
#include "application_identity.h"
#include "client_factory.h"
#include "file_translator.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    set_application_identity(application);
    QWidget window;
    const FileTranslator file_translator(window, create_translation_client());
    window.show();
    return QApplication::exec();
}
