// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain.h"
#include "apertium/mode.h"
#include "apertium/running/settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;

// The pairs' chains, and the texts on their way through them. Several texts may be under way at
// once (the next files of a batch while one is written): each goes whole through one chain of
// each pair of its route, after the texts given before it. A pair gets another chain (up to the
// settings' number) only where it would keep a core busy that the others leave idle (ChainCount).
class ApertiumDispatcher final : public QObject {
    Q_OBJECT

public:
    using RunId = quint64;

    explicit ApertiumDispatcher(const EmbeddedApertiumSettings& settings);
    ~ApertiumDispatcher() override;
    Q_DISABLE_COPY_MOVE(ApertiumDispatcher)

    // Starts utf8, cut at section_ends, through the route's pairs.
    RunId start(QByteArray utf8, std::vector<qsizetype> section_ends,
                const std::vector<apertium::Mode>& route);

    // How far a run has come: the UTF-8 bytes of its text done, of all of them.
    using Progress = std::function<void(qint64 done_bytes, qint64 total_bytes)>;

    // Waits for a run to end, with the event loop running but taking no input, and gives its
    // translation; progress, when given, hears how far it is as it comes through. Throws
    // TranslationFailure when it failed, or when the event loop is ended from outside (the
    // program is quitting).
    QByteArray wait(RunId run, const Progress& progress = {});

    // Forgets a run that nobody will wait for; what it gives is thrown away.
    void drop(RunId run);

private:
    struct Run;
    struct Pool {
        QDateTime modified;  // of the mode file, when its chains were started
        std::vector<apertium::Chain*> chains;
    };

    void submit_step(RunId id, Run& run);
    apertium::Chain* chain_for(const apertium::Mode& mode);
    apertium::Chain* new_chain(const apertium::Mode& mode);
    void progressed(apertium::Chain::TextId text, qint64 bytes_done);
    void translated(apertium::Chain::TextId text, const QByteArray& translation);
    void failed(apertium::Chain::TextId text, const QString& description);
    void handed_back(const std::vector<apertium::Chain::TextId>& texts);
    void retired(apertium::Chain* chain);
    void retire_if_idle(apertium::Chain* chain);
    Run* run_of(apertium::Chain::TextId text, RunId* id = nullptr);
    void finish(Run& run);
    void report(const Run& run) const;

    EmbeddedApertiumSettings m_settings;
    std::map<QString, Pool> m_pools;                   // by mode name
    std::vector<apertium::Chain*> m_outdated;          // of a mode file since changed
    std::map<RunId, std::unique_ptr<Run>> m_runs;      // oldest first
    std::map<apertium::Chain::TextId, RunId> m_texts;  // what each text in a chain is
    RunId m_next_run = 1;
    apertium::Chain::TextId m_next_text = 1;
};
