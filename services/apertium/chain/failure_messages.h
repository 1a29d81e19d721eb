// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/stage_slot.h"
#include "apertium/stages/stage_failure.h"

#include <QString>
#include <chrono>
#include <optional>

namespace apertium {

// What a pair's chain says when it fails, in the words a person reads: the stage, the pair, and
// what the stage last said when it said anything.
class FailureMessages {
public:
    explicit FailureMessages(QString pair) : m_pair(std::move(pair)) {}

    QString could_not_start(const StageSlot& slot, const StageFailure& failure) const;
    // Output with no text in the stage.
    QString answered_unasked(const StageSlot& slot) const;
    QString not_its_own(const StageSlot& slot) const;
    // What the slot's watch found: no work for stall_time, or cpu_used past its bound.
    QString stalled(const StageSlot& slot, std::chrono::milliseconds stall_time) const;
    QString over_cpu(const StageSlot& slot, std::chrono::milliseconds cpu_used) const;
    // how: as the stage tells how it ended, nullopt when it has not.
    QString ended(const StageSlot& slot, const std::optional<QString>& how) const;
    QString lost_a_text() const;
    QString stopped_working() const;

private:
    QString said_by(const StageSlot& slot) const;

    QString m_pair;
};

}  // namespace apertium
