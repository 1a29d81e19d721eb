// SPDX-License-Identifier: MIT
#pragma once

#include <lttoolbox/input_file.h>
#include <QString>
#include <cstdio>

namespace apertium {

// A stage's input as Apertium's library reads it: the descriptor, taken over.
class LibraryInput {
public:
    explicit LibraryInput(int fd);
    LibraryInput(const LibraryInput&) = delete;
    LibraryInput& operator=(const LibraryInput&) = delete;

    InputFile& file() { return m_file; }

private:
    InputFile m_file;
};

// A pair's data file, opened for reading; throws std::runtime_error naming it when it cannot be.
FILE* open_data_file(const QString& path);

}  // namespace apertium
