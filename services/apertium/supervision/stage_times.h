// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <chrono>
#include <map>
#include <mutex>

namespace apertium {

// The processor time the program's chains have used, by stage ("lt-proc -b", "apertium-tagger
// -g") and for the chains' own work of moving texts between them ("chain"): each stage's time
// is added as it stops. For telling where a translation's time goes.
class StageTimes {
public:
    using Totals = std::map<QString, std::chrono::milliseconds>;

    static StageTimes& shared();

    void add(const QString& stage, std::chrono::milliseconds cpu);
    Totals totals() const;
    void clear();

    // A stage's name in the totals: its program and the options it was given.
    static QString label_of(const QStringList& command);

private:
    mutable std::mutex m_mutex;
    Totals m_totals;
};

}  // namespace apertium
