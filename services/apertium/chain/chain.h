// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain_news.h"
#include "apertium/chain/chain_plan.h"
#include "apertium/supervision/stage_watch.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace apertium {

class ChainMailbox;

// One language pair's chain of stages (each of Apertium's programs, run through its library on a
// thread of its own, or as a process where it has no library), loaded once and kept for the next
// texts. The chain runs on a thread of its own: it reads the pair's mode, starts the stages, and
// moves each text from stage to stage itself, so it knows at every moment which text each stage
// holds; a stage holds one text at a time. The window's thread never waits on it: what it has to
// say arrives through the signals, in the order it happens.
class Chain final : public ChainNews {
    Q_OBJECT

public:
    using TextId = ChainTextId;
    using Answer = ChainAnswer;
    using Plan = ChainPlan;

    Chain(Plan plan, const StageWatch::Limits& limits);
    ~Chain() override;
    Q_DISABLE_COPY_MOVE(Chain)

    // Queues utf8, cut at section_ends, to go through the chain after the texts before it.
    void submit(TextId id, QByteArray utf8, std::vector<qsizetype> section_ends, Answer answer);
    // Forgets a text: nothing more is said of it. Its sections not yet given are not given.
    void drop(TextId id);

    const Plan& plan() const { return m_plan; }
    // Texts submitted that it has not answered, failed nor handed back.
    qsizetype holding() const { return static_cast<qsizetype>(m_holding.size()); }
    // Once a stage has failed it takes no more texts; it ends once the texts before the failed
    // one are through.
    bool retiring() const { return m_retiring; }
    // One of its stages beyond the first has a text waiting behind the one it holds: a second
    // chain of the pair would take work off it.
    bool bottlenecked() const;
    // How many cores its stages keep busy side by side, as measured on the texts so far; nullopt
    // until they have done enough work to tell.
    std::optional<double> cores_kept_busy() const;

signals:
    // bytes_done of the text's UTF-8 bytes have come out of the last stage.
    void progressed(apertium::Chain::TextId id, qint64 bytes_done);
    void translated(apertium::Chain::TextId id, QByteArray translation);
    // The stream of an Answer::stream text; whole_pipeline when the chain is the pair's whole
    // pipeline rather than its analyser.
    void answered(apertium::Chain::TextId id, QByteArray stream, bool whole_pipeline);
    // description names the pair, the stage and what it said.
    void failed(apertium::Chain::TextId id, QString description);
    // Texts it will not translate, through no fault of theirs, in the order given: give them to
    // another chain.
    void handed_back(std::vector<apertium::Chain::TextId> ids);
    // It has stopped, and holds nothing: it can go.
    void retired();

private:
    // What the thread that runs it tells, on this chain's thread.
    void progress_news(TextId id, qint64 bytes_done) override;
    void translated_news(TextId id, const QByteArray& translation) override;
    void answered_news(TextId id, const QByteArray& stream, bool whole_pipeline) override;
    void failed_news(TextId id, const QString& description) override;
    void handed_back_news(const std::vector<TextId>& ids) override;
    void retiring_news() override;
    void retired_news() override;
    bool forget(TextId id);

    Plan m_plan;
    std::shared_ptr<ChainMailbox> m_mailbox;
    std::vector<TextId> m_holding;
    bool m_retiring = false;
    std::thread m_thread;  // the conductor's
};

}  // namespace apertium
