// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

class QString;

// Told once when a run's batch has ended, before the box that tells its outcome: when its files
// were translated, or when a failure stopped it part-way. A run refused before any file is read
// (an unknown language, no output folder) tells nothing here.
class BatchEnd {
public:
    virtual ~BatchEnd() = default;

    // Every one of the batch's files was translated and written.
    virtual void translated(qsizetype files) = 0;
    // The batch stopped at a failure whose error box has title.
    virtual void failed(const QString& title) = 0;
};
