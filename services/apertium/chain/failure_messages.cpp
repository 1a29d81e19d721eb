// SPDX-License-Identifier: MIT
#include "apertium/chain/failure_messages.h"

#include <QFileInfo>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace apertium {

namespace {

QString seconds_rounded_up(milliseconds duration) {
    return QString::number((duration.count() + 999) / 1000);
}

// The end of a message, with what a stage last said when it said anything.
QString sentence_end(const QString& said) {
    return said.isEmpty() ? u"."_s : u"; "_s + said;
}

}  // namespace

QString FailureMessages::could_not_start(const StageSlot& slot, const StageFailure& failure) const {
    return u"Could not start %1 of the %2 pipeline: %3. Reinstall the pair's package, or check "
           "that Apertium is installed."_s.arg(QFileInfo(slot.command.front()).fileName(), m_pair,
                                               failure.description());
}

QString FailureMessages::answered_unasked(const StageSlot& slot) const {
    return u"%1 of the %2 pipeline gave an answer to a text it was not given, "
           "so it went wrong%3"_s.arg(slot.name(), m_pair, sentence_end(said_by(slot)));
}

QString FailureMessages::not_its_own(const StageSlot& slot) const {
    return u"%1 of the %2 pipeline gave an answer that is not its text's own, "
           "so it went wrong%3"_s.arg(slot.name(), m_pair, sentence_end(said_by(slot)));
}

QString FailureMessages::stalled(const StageSlot& slot, milliseconds stall_time) const {
    return u"%1 of the %2 pipeline stopped working: it held a text for %3 "
           "seconds without doing anything%4"_s.arg(
               slot.name(), m_pair, seconds_rounded_up(stall_time), sentence_end(said_by(slot)));
}

QString FailureMessages::over_cpu(const StageSlot& slot, milliseconds cpu_used) const {
    return u"%1 of the %2 pipeline used %3 seconds of processor time on a text "
           "without giving an answer, far more than any language pair needs, "
           "so it went wrong%4"_s.arg(slot.name(), m_pair, seconds_rounded_up(cpu_used),
                                      sentence_end(said_by(slot)));
}

QString FailureMessages::ended(const StageSlot& slot, const std::optional<QString>& how) const {
    return u"%1 of the %2 pipeline %3%4"_s.arg(
        slot.name(), m_pair,
        how.value_or(u"stopped working: it closed its output, yet goes on running"_s),
        sentence_end(said_by(slot)));
}

QString FailureMessages::lost_a_text() const {
    return u"The %1 pipeline lost a text."_s.arg(m_pair);
}

QString FailureMessages::stopped_working() const {
    return u"The %1 pipeline stopped working."_s.arg(m_pair);
}

QString FailureMessages::said_by(const StageSlot& slot) const {
    const QString said = slot.stage ? slot.stage->last_said() : QString();
    if (said.isEmpty()) return {};
    return u"%1 last said: “%2”."_s.arg(slot.name(), said);
}

}  // namespace apertium
