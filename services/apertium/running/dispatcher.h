// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/mode.h"
#include "apertium/running/settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ApertiumPipeline;
class ApertiumTextRun;
class QEventLoop;

// The pairs' pipelines, and the texts on their way through them. Several texts may be under way
// at once (the next files of a batch while one is written); their sections go into pipelines
// with room oldest text first, so a later text only takes what an earlier one leaves idle.
class ApertiumDispatcher final : public QObject {
    Q_OBJECT

public:
    using RunId = quint64;

    explicit ApertiumDispatcher(const EmbeddedApertiumSettings& settings);
    ~ApertiumDispatcher() override;
    Q_DISABLE_COPY_MOVE(ApertiumDispatcher)

    // Starts utf8, cut at section_ends, through the route's pairs. Throws TranslationFailure
    // when a pair's mode file cannot be run.
    RunId start(QByteArray utf8, const std::vector<qsizetype>& section_ends,
                const std::vector<apertium::Mode>& route, int pipelines);

    // How far a run has come: the UTF-8 bytes of its text done, of all of them.
    using Progress = std::function<void(qint64 done_bytes, qint64 total_bytes)>;

    // Waits for a run to end, with the event loop running but taking no input, and gives its
    // translation; progress, when given, hears how far it is as its sections come through.
    // Throws TranslationFailure when it failed, or when the event loop is ended from outside
    // (the program is quitting).
    QString wait(RunId run, const Progress& progress = {});

    // Forgets a run that nobody will wait for; what its sections give is thrown away.
    void drop(RunId run);

private:
    struct Pool {
        QList<QStringList> stages;
        QDateTime modified;  // of the mode file, when stages were read from it
        std::vector<std::unique_ptr<ApertiumPipeline>> pipelines;
    };
    struct Run;
    struct Ticket {
        RunId run;
        size_t section;
    };

    Pool& pool_of(const apertium::Mode& mode);
    ApertiumPipeline* pipeline_with_room(const apertium::Mode& mode, int pipelines);
    void dispatch();
    void answer(ApertiumPipeline* pipeline, const QByteArray& stream);
    void retire(ApertiumPipeline* pipeline, const std::optional<QString>& head_fails_with);
    void finish_if_done(Run& run);
    void end_documents(Run& run);

    EmbeddedApertiumSettings m_settings;
    std::map<QString, Pool> m_pools;                            // by mode name
    std::map<ApertiumPipeline*, std::deque<Ticket>> m_tickets;  // what each pipeline holds
    std::map<RunId, std::unique_ptr<Run>> m_runs;               // oldest first
    RunId m_next_run = 1;
    quint64 m_next_document = 1;
    bool m_dispatching = false;
    bool m_dispatch_again = false;
};
