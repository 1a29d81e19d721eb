// SPDX-License-Identifier: MIT
#include "apertium/chain/chain.h"

#include "apertium/chain/chain_mailbox.h"
#include "apertium/chain/conductor.h"
#include "apertium/stages/library_stage.h"

#include <algorithm>
#include <thread>

namespace apertium {

Chain::Chain(Plan plan, const StageWatch::Limits& limits)
    : m_plan(std::move(plan)), m_mailbox(std::make_shared<ChainMailbox>(this)) {
    LibraryStage::prepare_process();
    auto conductor = std::make_unique<Conductor>(m_plan, limits, m_mailbox);
    m_thread = std::thread([conductor = std::move(conductor)]() mutable {
        conductor->run();
        conductor.reset();  // its stages stopped, on the thread that started them
    });
}

Chain::~Chain() {
    m_mailbox->owner_gone();
    m_mailbox->send(ChainMailbox::Stop{});
    // Told to stop, it stops its stages at once, never waiting on what they do.
    m_thread.join();
}

void Chain::submit(TextId id, QByteArray utf8, std::vector<qsizetype> section_ends, Answer answer) {
    m_holding.push_back(id);
    m_mailbox->send(ChainMailbox::Submit{id, std::move(utf8), std::move(section_ends), answer});
}

void Chain::drop(TextId id) {
    if (forget(id)) m_mailbox->send(ChainMailbox::Drop{id});
}

std::optional<double> Chain::cores_kept_busy() const {
    const int milli = m_mailbox->cores_kept_busy_milli.load(std::memory_order_relaxed);
    if (milli <= 0) return std::nullopt;
    return milli / 1000.0;
}

bool Chain::bottlenecked() const {
    return m_mailbox->bottlenecked.load(std::memory_order_relaxed);
}

bool Chain::forget(TextId id) {
    const auto found = std::find(m_holding.begin(), m_holding.end(), id);
    if (found == m_holding.end()) return false;
    m_holding.erase(found);
    return true;
}

void Chain::progress_news(TextId id, qint64 bytes_done) {
    if (std::find(m_holding.begin(), m_holding.end(), id) != m_holding.end())
        emit progressed(id, bytes_done);
}

void Chain::translated_news(TextId id, const QByteArray& translation) {
    if (forget(id)) emit translated(id, translation);
}

void Chain::answered_news(TextId id, const QByteArray& stream, bool whole_pipeline) {
    if (forget(id)) emit answered(id, stream, whole_pipeline);
}

void Chain::failed_news(TextId id, const QString& description) {
    if (forget(id)) emit failed(id, description);
}

void Chain::handed_back_news(const std::vector<TextId>& ids) {
    std::vector<TextId> held;
    for (const TextId id : ids) {
        if (forget(id)) held.push_back(id);
    }
    if (!held.empty()) emit handed_back(held);
}

void Chain::retiring_news() {
    m_retiring = true;
}

void Chain::retired_news() {
    m_retiring = true;
    // Texts given after it had stopped taking them.
    if (!m_holding.empty()) emit handed_back(std::exchange(m_holding, {}));
    emit retired();
}

}  // namespace apertium
