// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/stages/library/library_program.h"

#include <QStringList>
#include <memory>

namespace apertium {

// The program of command run through Apertium's library, where the library has it and the
// command asks nothing of it that only the program itself does; else nullptr.
std::unique_ptr<LibraryProgram> library_program_for(const QStringList& command);

}  // namespace apertium
