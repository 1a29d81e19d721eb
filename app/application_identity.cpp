// SPDX-License-Identifier: MIT
#include "application_identity.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

// FT_VERSION and FT_APP_ID come from CMake, so the program, its desktop entry and its package
// cannot disagree about them.
void set_application_identity(QApplication& application) {
    application.setApplicationName(QStringLiteral("File Translator"));
    application.setApplicationVersion(QStringLiteral(FT_VERSION));
    application.setDesktopFileName(QStringLiteral(FT_APP_ID));
    // Drawn once the event loop runs, after the window has gone to the screen: decoding the
    // pictures and handing them to the window system would hold the window back by a few
    // milliseconds, and nobody sees a task bar's icon come a moment later.
    QTimer::singleShot(0, &application, [&application] {
        QIcon icon;
        for (int size : {16, 32, 64, 128}) {
            QImageReader reader(QStringLiteral(":/icons/" FT_APP_ID "-%1.png").arg(size), "PNG");
            // Left to guess the format, Qt loads every image format plugin to ask each of them.
            reader.setAutoDetectImageFormat(false);
            icon.addPixmap(QPixmap::fromImage(reader.read()));
        }
        application.setWindowIcon(icon);
    });
}
