// SPDX-License-Identifier: MIT
#include "apertium/running/dispatcher.h"

#include "apertium/format/sections.h"
#include "apertium/running/chain_count.h"
#include "failure.h"

#include <QEventLoop>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;
using apertium::Chain;

namespace {

QDateTime modified(const apertium::Mode& mode) {
    return QFileInfo(mode.path).lastModified();
}

}  // namespace

struct ApertiumDispatcher::Run {
    std::vector<apertium::Mode> route;
    size_t step = 0;
    QByteArray utf8;  // what goes into the step's pair
    std::vector<qsizetype> section_ends;
    qint64 total = 0;      // the text's own bytes
    qint64 step_done = 0;  // of the step's bytes
    Chain* chain = nullptr;
    Chain::TextId text = 0;
    std::optional<QByteArray> translation;  // UTF-8
    std::optional<TranslationFailure> failure;
    QEventLoop* waiting = nullptr;
    const Progress* progress = nullptr;  // of whoever waits

    bool finished() const { return translation || failure; }
};

ApertiumDispatcher::ApertiumDispatcher(const EmbeddedApertiumSettings& settings)
    : m_settings(settings) {}

ApertiumDispatcher::~ApertiumDispatcher() = default;  // the chains go with it, as its children

ApertiumDispatcher::RunId ApertiumDispatcher::start(QByteArray utf8,
                                                    std::vector<qsizetype> section_ends,
                                                    const std::vector<apertium::Mode>& route) {
    const RunId id = m_next_run++;
    auto run = std::make_unique<Run>();
    run->route = route;
    run->total = utf8.size();
    run->utf8 = std::move(utf8);
    run->section_ends = std::move(section_ends);
    Run& started = *m_runs.emplace(id, std::move(run)).first->second;
    submit_step(id, started);
    return id;
}

QByteArray ApertiumDispatcher::wait(RunId run, const Progress& progress) {
    const auto found = m_runs.find(run);
    Q_ASSERT(found != m_runs.end());
    Run& waited = *found->second;
    if (progress) report(waited);
    if (!waited.finished()) {
        QEventLoop loop;
        waited.waiting = &loop;
        waited.progress = progress ? &progress : nullptr;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        waited.waiting = nullptr;
        waited.progress = nullptr;
    }
    if (!waited.finished()) {
        drop(run);
        throw TranslationFailure(u"The translation was interrupted."_s);
    }
    const std::unique_ptr<Run> done = std::move(found->second);
    m_runs.erase(found);
    if (done->failure) throw *done->failure;
    if (!done->translation) throw TranslationFailure(u"The translation was interrupted."_s);
    return std::move(*done->translation);
}

void ApertiumDispatcher::drop(RunId run) {
    const auto found = m_runs.find(run);
    if (found == m_runs.end()) return;
    const Run& dropped = *found->second;
    if (dropped.chain && !dropped.finished()) {
        m_texts.erase(dropped.text);
        Chain* chain = dropped.chain;
        chain->drop(dropped.text);
        retire_if_idle(chain);
    }
    m_runs.erase(found);
}

void ApertiumDispatcher::submit_step(RunId id, Run& run) {
    const apertium::Mode& mode = run.route[run.step];
    Chain* chain = chain_for(mode);
    run.chain = chain;
    run.text = m_next_text++;
    run.step_done = 0;
    m_texts[run.text] = id;
    chain->submit(run.text, run.utf8, run.section_ends, Chain::Answer::translation);
}

Chain* ApertiumDispatcher::chain_for(const apertium::Mode& mode) {
    Pool& pool = m_pools[mode.name];
    // A mode file changed since its chains started (an upgraded package) gets fresh chains; the
    // old ones finish what they hold.
    if (!pool.chains.empty() && pool.modified != modified(mode)) {
        for (Chain* chain : std::exchange(pool.chains, {})) {
            m_outdated.push_back(chain);
            retire_if_idle(chain);
        }
    }
    if (pool.chains.empty()) pool.modified = modified(mode);
    Chain* least_busy = nullptr;
    std::vector<apertium::ChainLoad> loads;
    for (Chain* chain : pool.chains) {
        if (chain->retiring()) continue;
        loads.push_back({chain->holding(), chain->bottlenecked(), chain->cores_kept_busy()});
        if (!least_busy || chain->holding() < least_busy->holding()) least_busy = chain;
    }
    if (apertium::ChainCount(m_settings.cores, m_settings.pipelines_per_pair).another_helps(loads))
        return new_chain(mode);
    return least_busy;
}

Chain* ApertiumDispatcher::new_chain(const apertium::Mode& mode) {
    auto* chain = new Chain({mode, u"-n"_s, false}, m_settings.watch_limits());
    chain->setParent(this);
    connect(chain, &Chain::progressed, this, &ApertiumDispatcher::progressed);
    connect(chain, &Chain::translated, this, &ApertiumDispatcher::translated);
    connect(chain, &Chain::failed, this, &ApertiumDispatcher::failed);
    connect(chain, &Chain::handed_back, this, &ApertiumDispatcher::handed_back);
    connect(chain, &Chain::retired, this, [this, chain] { retired(chain); });
    m_pools[mode.name].chains.push_back(chain);
    return chain;
}

ApertiumDispatcher::Run* ApertiumDispatcher::run_of(Chain::TextId text, RunId* id) {
    const auto found = m_texts.find(text);
    if (found == m_texts.end()) return nullptr;
    const auto run = m_runs.find(found->second);
    if (run == m_runs.end()) return nullptr;
    if (id) *id = run->first;
    return run->second.get();
}

void ApertiumDispatcher::progressed(Chain::TextId text, qint64 bytes_done) {
    Run* run = run_of(text);
    if (!run) return;
    run->step_done = bytes_done;
    report(*run);
}

void ApertiumDispatcher::translated(Chain::TextId text, const QByteArray& translation) {
    RunId id = 0;
    Run* run = run_of(text, &id);
    m_texts.erase(text);
    if (!run) return;
    Chain* chain = run->chain;
    run->chain = nullptr;
    if (run->step + 1 < run->route.size()) {
        // On through the next pair of the route, cut as its own language's text.
        ++run->step;
        run->utf8 = translation;
        run->section_ends = section_ends(run->utf8, run->route[run->step].source);
        submit_step(id, *run);
    } else {
        run->translation = translation;
        finish(*run);
    }
    retire_if_idle(chain);
}

void ApertiumDispatcher::failed(Chain::TextId text, const QString& description) {
    Run* run = run_of(text);
    m_texts.erase(text);
    if (!run) return;
    run->chain = nullptr;
    run->failure.emplace(u"Apertium could not translate the text. "_s + description);
    finish(*run);
}

void ApertiumDispatcher::handed_back(const std::vector<Chain::TextId>& texts) {
    // In the order they were given, each to another chain of its pair.
    for (const Chain::TextId text : texts) {
        RunId id = 0;
        Run* run = run_of(text, &id);
        m_texts.erase(text);
        if (run) submit_step(id, *run);
    }
}

void ApertiumDispatcher::retired(Chain* chain) {
    for (auto& [name, pool] : m_pools) std::erase(pool.chains, chain);
    std::erase(m_outdated, chain);
    chain->disconnect(this);
    chain->deleteLater();
}

void ApertiumDispatcher::retire_if_idle(Chain* chain) {
    if (!chain || chain->holding() > 0) return;
    // Only the chains of a mode file since changed go as soon as they are idle; the others stay
    // warm for the next texts.
    if (std::find(m_outdated.begin(), m_outdated.end(), chain) == m_outdated.end()) return;
    retired(chain);
}

void ApertiumDispatcher::finish(Run& run) {
    report(run);
    if (run.waiting) run.waiting->quit();
}

void ApertiumDispatcher::report(const Run& run) const {
    if (!run.progress || !*run.progress) return;
    const qint64 steps = std::max<qint64>(1, std::ssize(run.route));
    const qint64 step_bytes = std::max<qint64>(1, run.utf8.size());
    const qint64 done_in_step = run.finished() ? run.total : run.step_done * run.total / step_bytes;
    const qint64 done = (static_cast<qint64>(run.step) * run.total + done_in_step) / steps;
    (*run.progress)(run.finished() ? run.total : done, run.total);
}
