// SPDX-License-Identifier: MIT
#include "file_translator.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    FileTranslator file_translator(window, create_translation_client());
    window.show();
    return QApplication::exec();
}
