// SPDX-License-Identifier: MIT
#pragma once

#include "translation_client.h"
#include "worker/worker_frames.h"

#include <QObject>
#include <QSocketNotifier>
#include <deque>
#include <memory>
#include <mutex>

// The worker's side: reads frames from input, hosts the engine the settings frame names, and
// writes its answers to output. One text at a time, in the order asked; hints and texts that
// arrive while one is translated wait their turn. The end of input (the program ended) ends the
// worker at once: the operating system frees whatever the engine held.
class EngineWorker : public QObject {
public:
    EngineWorker(int input, int output);
    ~EngineWorker() override;
    Q_DISABLE_COPY_MOVE(EngineWorker)

private:
    void read_input();
    void serve();
    void handle(worker::Frame frame);
    QByteArray translate_through(QByteArray text, const QString& pair) const;
    void send(const worker::Frame& frame) const;
    void write_all(QByteArrayView bytes) const;

    int m_input;
    int m_output;
    mutable std::mutex m_sending;
    QSocketNotifier m_readable;
    // A text to translate is kept as the UTF-8 it came in, which is what the engines work in.
    worker::FrameReader m_reader{worker::Frame::Kind::Translate};
    std::deque<worker::Frame> m_queue;
    std::unique_ptr<TranslationClient> m_client;
    bool m_serving = false;
    quint64 m_current = 0;  // the request being translated
};
