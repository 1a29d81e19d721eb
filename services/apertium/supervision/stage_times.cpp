// SPDX-License-Identifier: MIT
#include "apertium/supervision/stage_times.h"

#include <QFileInfo>
#include <QStringList>

namespace apertium {

StageTimes& StageTimes::shared() {
    // Never destroyed: a chain's thread may still end after the program's statics are gone.
    static auto* const times = new StageTimes;
    return *times;
}

void StageTimes::add(const QString& stage, std::chrono::milliseconds cpu) {
    const std::scoped_lock lock(m_mutex);
    m_totals[stage] += cpu;
}

StageTimes::Totals StageTimes::totals() const {
    const std::scoped_lock lock(m_mutex);
    return m_totals;
}

void StageTimes::clear() {
    const std::scoped_lock lock(m_mutex);
    m_totals.clear();
}

QString StageTimes::label_of(const QStringList& command) {
    if (command.isEmpty()) return {};
    QStringList label{QFileInfo(command.front()).fileName()};
    for (qsizetype i = 1; i < command.size(); ++i) {
        // The options that tell one stage of a program from another; -z is every stage's.
        if (command[i].startsWith(u'-') && command[i] != u"-z") label.append(command[i]);
    }
    return label.join(u' ');
}

}  // namespace apertium
