// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/stages/stage.h"

#include <QStringList>
#include <memory>

namespace apertium {

// The stage that runs command: through Apertium's own library where the program has one and the
// command names it as a mode does (no path), else as the program itself.
std::unique_ptr<Stage> stage_for(const QStringList& command);

}  // namespace apertium
