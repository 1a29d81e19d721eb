// SPDX-License-Identifier: MIT
#pragma once

#include "client_factory.h"
#include "translation_client.h"
#include "worker/worker_frames.h"

#include <QProcess>
#include <chrono>
#include <map>
#include <memory>
#include <variant>

// How the program runs its engine worker.
struct WorkerSettings {
    // The worker's program, installed beside the program's plugins.
    QString program = installed_program();
    // The address space the worker and its programs may take, in bytes: three quarters of the
    // machine's memory, and never less than 2 GiB; 0 for no limit.
    qint64 memory_limit = default_memory_limit();
    // A worker whose processes use no processor time and read and write nothing for this long,
    // and tell nothing, is stuck: nothing an engine does sits that still while it translates.
    std::chrono::milliseconds stall_time{std::chrono::seconds(30)};

    static QString installed_program();
    static qint64 default_memory_limit();
};

// A client whose engine runs in a worker process of the program's own (file-translator-engine),
// started at the first text, so that a fault in the engine's code or data (a crash, an abort, a
// deadlock, memory without end) ends the worker and never the window. A text whose worker dies
// or stalls is tried once more, alone, in a fresh worker: the text that causes a fault fails on
// its own, with what the worker last said, and the others get their words. A retired worker
// takes its threads, descriptors, memory and programs with it.
class WorkerClient final : public TranslationClient {
public:
    WorkerClient(ClientSettings engine, WorkerSettings worker = {});
    ~WorkerClient() override;
    Q_DISABLE_COPY_MOVE(WorkerClient)

    QString translate(QString text, const QString& target_language) override;
    QByteArray translate_utf8(QByteArray text, const QString& target_language) override;
    // text through one of Apertium's pairs as it is, its language not judged (as Apertium's own
    // command takes it), in the worker as any text.
    QString translate_through(QString text, const QString& pair);
    void translate_ahead(const QString& text, const QString& target_language) override;
    void forget_ahead() override;
    const LanguageTable& languages() const override { return LanguageTable::standard(); }

private:
    // How waiting for a request ended: its translation, its failure, or why the worker is gone.
    struct WorkerEnded {
        QString why;
    };
    using Outcome = std::variant<QByteArray, TranslationFailure, WorkerEnded>;  // UTF-8

    QByteArray request(worker::Frame translate);
    void start();
    void send(const worker::Frame& frame);
    Outcome wait_for(quint64 id);
    void retire();
    QString last_words() const;
    QString whereabouts() const;

    ClientSettings m_engine;
    WorkerSettings m_worker;
    std::unique_ptr<QProcess> m_process;
    worker::FrameReader m_reader;
    QByteArray m_errors;  // the end of what the worker wrote to its error stream
    // What each of the engine's stages that loads or holds a text is doing, by the worker's key.
    std::map<quint64, worker::Frame> m_whereabouts;
    quint64 m_next_id = 0;
};
