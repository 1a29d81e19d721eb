// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/running/pipeline_watch.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryFile>
#include <QTimer>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class QProcess;

// One language pair's chain of Apertium programs, started once and kept warm in null-flush
// mode: each text goes in followed by a NUL, and its translation comes out followed by one.
// Programs are started directly, each one's output piped into the next, so text only ever
// reaches the first one's standard input. Writing and reading go on side by side through the
// event loop, so no text is too large for the pipes.
class ApertiumPipeline final : public QObject {
    Q_OBJECT

public:
    // pair names the pipeline in messages ("eng-spa"); stages are the programs with their
    // arguments, in order; limits tell when it has stopped working.
    ApertiumPipeline(QString pair, QList<QStringList> stages, const PipelineWatch::Limits& limits);
    ~ApertiumPipeline() override;
    Q_DISABLE_COPY_MOVE(ApertiumPipeline)

    // Queues a text in the pipeline's stream format (it must hold no NUL). Its translation
    // arrives through answered(), in the order the texts were queued, and only once it is
    // proven to be that text's own. The first text starts the programs.
    // The texts of one document (a number other than 0), queued in order up to the one that
    // ends it, go through as one stream with no NUL between them, as Apertium's own command
    // takes a whole file: one tagger tags them all, and no program's rules see a text end
    // between them. While a document is open the pipeline takes no other text. A text of
    // document 0 is a document of its own.
    void submit(const QByteArray& stream, quint64 document = 0, bool ends_document = true);

    // The document whose texts go on in the pipeline, 0 when none.
    quint64 open_document() const { return m_open_document; }
    // Ends the open document after the texts given so far, none of its own still to come.
    void end_document();

    // Texts queued whose translation has not come out yet.
    qsizetype pending() const { return static_cast<qsizetype>(m_pending.size()); }

    // Once it broke down or was shut down, it takes no more texts.
    bool out_of_service() const { return m_out_of_service; }

    // Ends the pipeline for good: its programs stopped, what they wrote dropped, and its signals
    // cut. What becomes of the texts it held is up to whoever gave them.
    void shut_down();

signals:
    void answered(QByteArray stream);
    // A program failed to start or ended, an answer was not its text's own, or the pipeline
    // stopped working; its programs are stopped by then. The description names the pair, the
    // program and what it last wrote to its error stream.
    void broke_down(QString description);

private:
    struct Stage {
        QProcess* process;
        QByteArray last_error_line;
        QByteArray error_tail;  // the error stream since its last complete line
        // Where a tagger that may be kept for the next document writes its error stream.
        std::unique_ptr<QTemporaryFile> error_file = nullptr;
    };

    QProcess* new_process(const QStringList& command);
    void start();
    struct Tagger;
    struct Pending {
        quint64 number;  // the text is framed with
        bool ends_document;
    };

    void read_front();
    Tagger* tagger_for_front();
    void load_spare_tagger();
    void end_of_text(Tagger* tagger);
    void keep_or_close(Tagger* tagger);
    void read_tagger(Tagger* tagger);
    void take_output(Tagger* tagger);
    void pass_tagged_on();
    void tagger_ended(Tagger* tagger);
    void forget_if_done(Tagger* tagger);
    void read_output();
    void read_errors(Stage& stage);
    void look_at_programs();
    void stage_ended();
    void diagnose();
    void break_down(const QString& description);
    void stop_programs();
    QString said_by(const Stage& stage) const;
    QString said_by_any() const;

    QString m_pair;
    QList<QStringList> m_commands;
    // The programs started once, in order; the tagger, when the pair has one, is not among them.
    std::vector<std::unique_ptr<Stage>> m_stages;
    // Apertium's tagger learns from what it reads, so a tagger kept warm would tag a text by the
    // ones before it. Each document gets a tagger of its own, loaded while the one before works:
    // the stages before it (m_front of them) and after it run on either side. The statistical
    // tagger learns only from a word whose ambiguity class it was not trained on, and says so
    // when asked (-d): one that said nothing through a document is as it was loaded, and tags
    // the next one.
    QStringList m_tagger_command;
    bool m_taggers_kept = false;
    size_t m_front = 0;
    qsizetype m_front_documents = 0;   // queued, not yet wholly out of the front stages
    Tagger* m_front_tagger = nullptr;  // the one the head of m_front_documents goes into
    std::vector<std::unique_ptr<Tagger>> m_taggers;  // each document's, until it has ended
    std::deque<Tagger*> m_tagging;  // for each text in a tagger, in order, the one it is in
    std::vector<std::unique_ptr<Stage>> m_idle_taggers;  // loaded, or kept as they were loaded
    quint64 m_next_number = 1;
    std::deque<Pending> m_pending;
    quint64 m_open_document = 0;
    qsizetype m_bare_ends = 0;  // documents ended after their last answer came out
    QByteArray m_output;
    PipelineWatch m_watch;
    QTimer m_look;                         // at the programs, while texts wait
    std::map<qint64, qint64> m_cpu_ticks;  // each program's processor time at the last look
    bool m_started = false;
    bool m_diagnosing = false;
    bool m_out_of_service = false;
};
