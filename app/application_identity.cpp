// SPDX-License-Identifier: MIT
#include "application_identity.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

namespace {

class IconOnFirstExpose final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            QIcon icon;
            for (const int size : {16, 32, 64, 128}) {
                QImageReader reader(QStringLiteral(":/icons/" FT_APP_ID "-%1.png").arg(size),
                                    "PNG");
                // Left to guess the format, Qt loads every image format plugin to ask each.
                reader.setAutoDetectImageFormat(false);
                icon.addPixmap(QPixmap::fromImage(reader.read()));
            }
            QApplication::setWindowIcon(icon);
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

// FT_VERSION and FT_APP_ID come from CMake, so the program, its desktop entry and its package
// cannot disagree about them.
void set_application_identity(QApplication& application) {
    application.setApplicationName(QStringLiteral("File Translator"));
    application.setApplicationVersion(QStringLiteral(FT_VERSION));
    application.setDesktopFileName(QStringLiteral(FT_APP_ID));
    // Drawn once a window is on the screen: decoding the pictures and handing them to the window
    // system would hold the first window back by a few milliseconds, and nobody sees a task
    // bar's icon come a moment later.
    application.installEventFilter(new IconOnFirstExpose(&application));
}
