// SPDX-License-Identifier: MIT
#include "text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// Whether the file at path is one that holds exactly bytes.
bool holds(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Compare sizes first: a stat, so an output that differs costs no read.
    if (file.size() != bytes.size() || !file.open(QIODevice::ReadOnly)) return false;
    // A piece at a time: a large output read whole would cost its size again in memory, next to
    // the text and its bytes.
    constexpr qint64 piece_bytes = 1024 * 1024;
    for (qsizetype at = 0; at < bytes.size();) {
        const QByteArray piece = file.read(piece_bytes);
        if (piece.isEmpty() || piece.size() > bytes.size() - at ||
            QByteArrayView(bytes).sliced(at, piece.size()) != piece) {
            return false;
        }
        at += piece.size();
    }
    return file.error() == QFileDevice::NoError;
}

[[noreturn]] void fail(const QString& action, const QString& path, const QString& reason) {
    throw FileError(u"Could not %1 “%2”: %3"_s.arg(action, QDir::toNativeSeparators(path), reason));
}

}  // namespace

QString with_lf_line_ends(QString text) {
    return text.replace("\r\n"_L1, "\n"_L1).replace(u'\r', u'\n');
}

QByteArray with_lf_line_ends(QByteArray utf8) {
    // In place: neither byte is ever part of another character's bytes.
    return utf8.replace("\r\n", "\n").replace('\r', '\n');
}

QString with_platform_line_ends(QString text) {
#ifdef Q_OS_WIN
    text.replace(u'\n', "\r\n"_L1);
#endif
    return text;
}

QByteArray with_platform_line_ends(QByteArray utf8) {
#ifdef Q_OS_WIN
    utf8.replace('\n', "\r\n");
#endif
    return utf8;
}

FileError unwritable_text(const QString& path) {
    return FileError(
        u"Could not write “%1”: the translated text holds a character that cannot "
        "be written as UTF-8."_s.arg(QDir::toNativeSeparators(path)));
}

QByteArray read_text_file(const QString& path) {
    if (QFileInfo(path).isDir()) fail(u"read"_s, path, u"it is a folder, not a file."_s);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(u"read"_s, path, file.errorString() + u'.');
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) fail(u"read"_s, path, file.errorString() + u'.');
    file.close();
    // Checked, not decoded: the text travels in UTF-8, and is never held in UTF-16 as well.
    if (!QByteArrayView(bytes).isValidUtf8())
        fail(u"read"_s, path, u"it is not valid UTF-8 text."_s);
    return with_lf_line_ends(std::move(bytes));
}

void write_text_file(const QString& path, const QString& text) {
    if (!text.isValidUtf16()) throw unwritable_text(path);  // a lone surrogate has no UTF-8 form
    write_text_file(path, text.toUtf8());
}

void write_text_file(const QString& path, QByteArray utf8) {
    if (!QByteArrayView(utf8).isValidUtf8()) throw unwritable_text(path);
    const QByteArray bytes = with_platform_line_ends(std::move(utf8));
    // An output that holds these bytes already is left as it is: replacing a file safely waits
    // for the disk, which a batch translated again would pay for each of its files.
    if (holds(path, bytes)) return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) fail(u"write"_s, path, file.errorString() + u'.');
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        fail(u"write"_s, path, file.errorString() + u'.');
    }
}
