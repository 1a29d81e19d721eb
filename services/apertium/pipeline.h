// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <deque>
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
    // arguments, in order.
    ApertiumPipeline(QString pair, QList<QStringList> stages);
    ~ApertiumPipeline() override;
    Q_DISABLE_COPY_MOVE(ApertiumPipeline)

    // Queues a text in the pipeline's stream format (it must hold no NUL). Its translation
    // arrives through translated(), in the order the texts were queued. The first text starts
    // the programs. time_limit is how long the pipeline may take over this text once the texts
    // before it are through; past it the pipeline counts as stalled.
    void submit(const QByteArray& stream, std::chrono::milliseconds time_limit);

    // Texts queued whose translation has not come out yet.
    qsizetype pending() const { return static_cast<qsizetype>(m_pending.size()); }

    // After failed(): every program is stopped and the pipeline takes no more texts.
    bool has_failed() const { return m_failed; }

signals:
    void translated(QByteArray stream);
    // A program failed to start, ended, or the pipeline stalled; the description names the
    // pair, the program and what it last wrote to its error stream.
    void failed(QString description);

private:
    struct Stage {
        QProcess* process;
        QByteArray last_error_line;
        QByteArray error_tail;  // the error stream since its last complete line
    };

    QProcess* new_process(const QStringList& command);
    void start();
    void read_front();
    void tag_next();
    void tagged();
    void read_output();
    void read_errors(Stage& stage);
    void start_clock();
    void stage_ended();
    void diagnose();
    void fail(const QString& description);
    void stop();
    QString said_by(const Stage& stage) const;

    QString m_pair;
    QList<QStringList> m_commands;
    // The programs started once, in order; the tagger, when the pair has one, is not among them.
    std::vector<std::unique_ptr<Stage>> m_stages;
    // Apertium's tagger learns from what it reads, so a tagger kept warm would tag a text by the
    // ones before it. Each text gets a tagger of its own, started while the one before works:
    // the stages before it (m_front of them) and after it run on either side.
    QStringList m_tagger_command;
    size_t m_front = 0;
    QByteArray m_front_output;
    std::deque<QByteArray> m_to_tag;
    std::unique_ptr<Stage> m_tagger;  // at work on the head of m_to_tag
    std::unique_ptr<Stage> m_spare_tagger;
    std::deque<std::chrono::milliseconds> m_pending;  // the time limit of each queued text
    QByteArray m_output;
    QTimer m_clock;  // the time limit of the text at the head of the queue
    bool m_started = false;
    bool m_diagnosing = false;
    bool m_failed = false;
};
