// SPDX-License-Identifier: MIT
#include "apertium/stages/library/library_input.h"

#include <stdio_ext.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace apertium {

LibraryInput::LibraryInput(int fd) {
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        throw std::runtime_error("its input could not be opened");
    }
    // Only the stage's thread reads it: no lock for each character the library reads.
    __fsetlocking(file, FSETLOCKING_BYCALLER);
    // InputFile closes it when it goes.
    m_file.wrap(file);
}  // NOLINT(clang-analyzer-unix.Stream): InputFile holds it, unseen by the analyser

FILE* open_data_file(const QString& path) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) {
        const int error = errno;
        throw std::runtime_error("cannot open " + path.toStdString() + ": " +
                                 std::strerror(error));  // NOLINT(concurrency-mt-unsafe)
    }
    return file;
}

}  // namespace apertium
