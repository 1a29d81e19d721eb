// SPDX-License-Identifier: MIT
#include "application_identity.h"

#include <QApplication>
#include <QIcon>

// FT_VERSION and FT_APP_ID come from CMake, so the program, its desktop entry and its package
// cannot disagree about them.
void set_application_identity(QApplication& application) {
    application.setApplicationName(QStringLiteral("File Translator"));
    application.setApplicationVersion(QStringLiteral(FT_VERSION));
    application.setDesktopFileName(QStringLiteral(FT_APP_ID));
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/" FT_APP_ID ".svg")));
}
