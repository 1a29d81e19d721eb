// SPDX-License-Identifier: MIT
#include "application_identity.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

// FT_VERSION and FT_APP_ID come from CMake, so the program, its desktop entry and its package
// cannot disagree about them.
void set_application_identity(QApplication& application) {
    application.setApplicationName(QStringLiteral("File Translator"));
    application.setApplicationVersion(QStringLiteral(FT_VERSION));
    application.setDesktopFileName(QStringLiteral(FT_APP_ID));
    QIcon icon;
    for (int size : {16, 32, 64, 128}) {
        QImageReader reader(QStringLiteral(":/icons/" FT_APP_ID "-%1.png").arg(size), "PNG");
        // Left to guess the format, Qt loads every image format plugin to ask each of them.
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    application.setWindowIcon(icon);
}
