// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtDebug>

// Writes bytes to a file. False, with a warning that says why, when it cannot: call it as
// QVERIFY(write_file(...)) so the test stops there rather than going on without the file.
[[nodiscard]] inline bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        qWarning("Could not write %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

// A file's bytes, or "<missing>" when it cannot be read, so a comparison shows either.
inline QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
