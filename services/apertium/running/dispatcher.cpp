// SPDX-License-Identifier: MIT
#include "apertium/running/dispatcher.h"

#include "apertium/running/pipeline.h"
#include "apertium/running/text_run.h"
#include "failure.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Each pipeline gets its next texts while it works on the one before, so its first programs
// never wait for its last ones, nor for the tagger a file may get afresh in between; and the
// sections after one of a long file push its end out of the programs' buffers.
constexpr qsizetype max_pending_per_pipeline = 4;

QDateTime modified(const apertium::Mode& mode) {
    return QFileInfo(mode.path).lastModified();
}

}  // namespace

struct ApertiumDispatcher::Run {
    // Where a run's sections go through a pair: all into one pipeline, in order, as one
    // document, so that one tagger tags the whole text as Apertium's own command does.
    struct Home {
        ApertiumPipeline* pipeline;
        quint64 document;
    };

    ApertiumTextRun text;
    int pipelines;
    std::map<QString, Home> homes;  // by mode name
    QEventLoop* waiting = nullptr;
    const Progress* progress = nullptr;  // of whoever waits
};

ApertiumDispatcher::ApertiumDispatcher(const EmbeddedApertiumSettings& settings)
    : m_settings(settings) {}

ApertiumDispatcher::~ApertiumDispatcher() = default;

ApertiumDispatcher::RunId ApertiumDispatcher::start(QByteArray utf8,
                                                    const std::vector<qsizetype>& section_ends,
                                                    const std::vector<apertium::Mode>& route,
                                                    int pipelines) {
    for (const apertium::Mode& mode : route) pool_of(mode);  // fails early if broken
    const RunId id = m_next_run++;
    m_runs.emplace(
        id,
        std::make_unique<Run>(Run{
            ApertiumTextRun(std::move(utf8), section_ends, route), std::max(1, pipelines), {}}));
    dispatch();
    return id;
}

QString ApertiumDispatcher::wait(RunId run, const Progress& progress) {
    const auto found = m_runs.find(run);
    Q_ASSERT(found != m_runs.end());
    Run& waited = *found->second;
    if (progress) progress(waited.text.bytes_done(), waited.text.bytes_total());
    if (!waited.text.finished()) {
        QEventLoop loop;
        waited.waiting = &loop;
        waited.progress = progress ? &progress : nullptr;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        waited.waiting = nullptr;
        waited.progress = nullptr;
    }
    if (!waited.text.finished()) {
        drop(run);
        throw TranslationFailure(u"The translation was interrupted."_s);
    }
    const std::unique_ptr<Run> done = std::move(found->second);
    m_runs.erase(found);
    return done->text.take_translation();
}

void ApertiumDispatcher::drop(RunId run) {
    if (const auto found = m_runs.find(run); found != m_runs.end()) end_documents(*found->second);
    m_runs.erase(run);
}

void ApertiumDispatcher::end_documents(Run& run) {
    // Its sections that were not given will never be: the pipelines that hold its documents
    // open take other texts again.
    for (const auto& [mode, home] : run.homes) {
        if (home.pipeline->open_document() == home.document) home.pipeline->end_document();
    }
    run.homes.clear();
}

ApertiumDispatcher::Pool& ApertiumDispatcher::pool_of(const apertium::Mode& mode) {
    Pool& pool = m_pools[mode.name];
    // A mode file changed since it was read (an upgraded package) gets fresh pipelines, once the
    // old ones have given back what they hold.
    const auto idle = [](const auto& pipeline) { return pipeline->pending() == 0; };
    if (!pool.stages.isEmpty() && pool.modified != modified(mode) &&
        std::all_of(pool.pipelines.begin(), pool.pipelines.end(), idle)) {
        std::vector<ApertiumPipeline*> old;
        old.reserve(pool.pipelines.size());
        for (const auto& pipeline : pool.pipelines) old.push_back(pipeline.get());
        for (ApertiumPipeline* pipeline : old) retire(pipeline, std::nullopt);
    }
    if (!pool.stages.isEmpty()) return pool;

    pool.modified = modified(mode);
    pool.stages = apertium::read_pipeline(mode, u"-n"_s);  // unknown words unmarked, as apertium -u
    return pool;
}

ApertiumPipeline* ApertiumDispatcher::pipeline_with_room(const apertium::Mode& mode,
                                                         int pipelines) {
    Pool& pool = pool_of(mode);
    // One that holds another text's document open takes nothing else until it ends.
    ApertiumPipeline* least_busy = nullptr;
    for (const auto& pipeline : pool.pipelines) {
        if (pipeline->open_document() != 0) continue;
        if (!least_busy || pipeline->pending() < least_busy->pending()) least_busy = pipeline.get();
    }
    if ((!least_busy || least_busy->pending() > 0) && std::ssize(pool.pipelines) < pipelines) {
        auto pipeline =
            std::make_unique<ApertiumPipeline>(mode.name, pool.stages, m_settings.watch_limits());
        ApertiumPipeline* started = pipeline.get();
        connect(started, &ApertiumPipeline::answered, this,
                [this, started](const QByteArray& stream) { answer(started, stream); });
        connect(started, &ApertiumPipeline::broke_down, this,
                [this, started](const QString& description) { retire(started, description); });
        pool.pipelines.push_back(std::move(pipeline));
        return started;
    }
    return least_busy && least_busy->pending() < max_pending_per_pipeline ? least_busy : nullptr;
}

void ApertiumDispatcher::dispatch() {
    // A pipeline that fails as it starts calls back in here; the outer pass goes round again.
    if (m_dispatching) {
        m_dispatch_again = true;
        return;
    }
    m_dispatching = true;
    do {
        m_dispatch_again = false;
        for (auto& [id, run] : m_runs) {
            while (const std::optional<size_t> section = run->text.next_ready()) {
                const apertium::Mode& mode = run->text.mode_of(*section);
                auto home = run->homes.find(mode.name);
                if (home == run->homes.end()) {
                    ApertiumPipeline* pipeline = nullptr;
                    try {
                        pipeline = pipeline_with_room(mode, run->pipelines);
                    } catch (const TranslationFailure& failure) {
                        run->text.fail(failure.description());
                        finish_if_done(*run);
                        break;
                    }
                    if (!pipeline) break;
                    home =
                        run->homes.emplace(mode.name, Run::Home{pipeline, m_next_document++}).first;
                } else if (home->second.pipeline->pending() >= max_pending_per_pipeline) {
                    break;
                }
                ApertiumPipeline* pipeline = home->second.pipeline;
                const bool last = run->text.is_last(*section);
                const QByteArray stream = run->text.hand_out(*section);
                m_tickets[pipeline].push_back({id, *section});
                pipeline->submit(stream, home->second.document, last);
            }
        }
    } while (m_dispatch_again);
    m_dispatching = false;
}

void ApertiumDispatcher::answer(ApertiumPipeline* pipeline, const QByteArray& stream) {
    std::deque<Ticket>& tickets = m_tickets[pipeline];
    // A pipeline answers only texts it was given; one that did otherwise is not trusted.
    if (tickets.empty()) return retire(pipeline, std::nullopt);
    const Ticket ticket = tickets.front();
    tickets.pop_front();
    if (tickets.empty()) m_tickets.erase(pipeline);
    if (const auto run = m_runs.find(ticket.run); run != m_runs.end()) {
        Run& taken = *run->second;
        const ApertiumTextRun::Answer verdict = taken.text.take(ticket.section, stream);
        if (taken.progress) (*taken.progress)(taken.text.bytes_done(), taken.text.bytes_total());
        finish_if_done(taken);
        // The text has failed already; a pipeline that went wrong on it is not trusted with more.
        if (verdict == ApertiumTextRun::Answer::unsound) return retire(pipeline, std::nullopt);
    }
    dispatch();
}

void ApertiumDispatcher::retire(ApertiumPipeline* pipeline,
                                const std::optional<QString>& head_fails_with) {
    // The one way a pipeline leaves, whatever the reason: nothing more of it reaches us.
    pipeline->shut_down();
    for (auto& [id, run] : m_runs) {
        // What is left of its documents starts afresh elsewhere.
        std::erase_if(run->homes,
                      [pipeline](const auto& home) { return home.second.pipeline == pipeline; });
    }
    std::deque<Ticket> held;
    if (const auto found = m_tickets.find(pipeline); found != m_tickets.end()) {
        held = std::move(found->second);
        m_tickets.erase(found);
    }
    for (auto& [name, pool] : m_pools) {
        const auto retired = std::find_if(pool.pipelines.begin(), pool.pipelines.end(),
                                          [&](const auto& each) { return each.get() == pipeline; });
        if (retired == pool.pipelines.end()) continue;
        // The pair's mode file is read afresh for the next pipeline: it may have been mended.
        pool.stages.clear();
        // It may be in the middle of telling us something; it goes once that is done, or with us.
        ApertiumPipeline* going = retired->release();
        going->setParent(this);
        going->deleteLater();
        pool.pipelines.erase(retired);
        break;
    }
    // The text it was at work on fails with why; those behind it did nothing wrong, and go to a
    // fresh pipeline, last first so that they keep their order.
    for (auto ticket = held.rbegin(); ticket != held.rend(); ++ticket) {
        const auto run = m_runs.find(ticket->run);
        if (run == m_runs.end()) continue;  // dropped: nobody waits for it
        if (head_fails_with && ticket == std::prev(held.rend())) {
            run->second->text.fail(*head_fails_with);
            finish_if_done(*run->second);
        } else {
            run->second->text.hand_back(ticket->section);
        }
    }
    if (!held.empty()) dispatch();
}

void ApertiumDispatcher::finish_if_done(Run& run) {
    if (!run.text.finished()) return;
    end_documents(run);
    if (run.waiting) run.waiting->quit();
}
