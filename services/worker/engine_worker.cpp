// SPDX-License-Identifier: MIT
#include "worker/engine_worker.h"

#include "apertium/supervision/stage_whereabouts.h"
#include "engines/embedded_apertium.h"
#include "failure.h"
#include "worker/hosted_engines.h"
#include "worker/worker_settings.h"

#include <unistd.h>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <new>

using namespace Qt::StringLiterals;
using worker::Frame;

EngineWorker::EngineWorker(int input, int output)
    : m_input(input), m_output(output), m_readable(input, QSocketNotifier::Read) {
    connect(&m_readable, &QSocketNotifier::activated, this, [this] { read_input(); });
    // The program hears where each text is, so that it can name the pair and the stage when
    // this process ends unasked.
    apertium::StageWhereabouts::listen([this](apertium::StageWhereabouts::Key key,
                                              const apertium::StageWhereabouts::Place& place) {
        Frame whereabouts =
            worker::frame_of(Frame::Kind::Whereabouts, key, place.stage, place.pair);
        whereabouts.done = (place.loading ? worker::whereabouts_loading : 0) |
                           (place.holding ? worker::whereabouts_holding : 0);
        send(whereabouts);
    });
}

EngineWorker::~EngineWorker() {
    apertium::StageWhereabouts::listen({});
}

void EngineWorker::read_input() {
    char buffer[64 * 1024];
    const ssize_t got = ::read(m_input, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // The program ended, or is not the program: nothing is left to answer.
    if (got <= 0 || !m_reader.add(QByteArray(buffer, got))) std::_Exit(0);
    for (Frame& frame : m_reader.take()) m_queue.push_back(std::move(frame));
    // Served from the event loop, never inside this notification: a translation runs a loop of
    // its own, in which more frames arrive and only join the queue.
    if (!m_serving) QTimer::singleShot(0, this, [this] { serve(); });
}

void EngineWorker::serve() {
    if (m_serving) return;
    m_serving = true;
    while (!m_queue.empty()) {
        Frame frame = std::move(m_queue.front());
        m_queue.pop_front();
        handle(std::move(frame));
    }
    m_serving = false;
}

void EngineWorker::handle(Frame frame) {
    switch (frame.kind) {
        case Frame::Kind::Settings:
            m_client = create_hosted_engine(worker::settings_from(frame.fields));
            m_client->report_progress_to([this](qint64 done, qint64 total) {
                Frame progress = worker::frame_of(Frame::Kind::Progress, m_current);
                progress.done = done;
                progress.total = total;
                send(progress);
            });
            m_client->report_download_to([this](qint64 done, qint64 total) {
                Frame download = worker::frame_of(Frame::Kind::Download);
                download.done = done;
                download.total = total;
                send(download);
            });
            return;
        case Frame::Kind::Translate: {
            m_current = frame.id;
            Frame answer = worker::frame_of(Frame::Kind::Translation, frame.id);
            if (!m_client) {
                answer.kind = Frame::Kind::Failure;
                answer.text = u"The engine worker was given no settings."_s;
            } else {
                try {
                    // Moved in, so that the engine can free the text as soon as it has read it;
                    // in UTF-8 both ways, as it travels.
                    answer.utf8 =
                        frame.through.isEmpty()
                            ? m_client->translate_utf8(std::move(frame.utf8), frame.target)
                            : translate_through(std::move(frame.utf8), frame.through);
                } catch (const TranslationFailure& failure) {
                    answer.kind = Frame::Kind::Failure;
                    answer.text = failure.description();
                } catch (const TranslationWithoutUtf8Form&) {
                    answer.kind = Frame::Kind::Failure;
                    answer.text =
                        u"The engine gave a translation that cannot be written as UTF-8."_s;
                } catch (const std::bad_alloc&) {
                    answer.kind = Frame::Kind::Failure;
                    answer.text = u"The engine ran out of the memory it may use."_s;
                }
            }
            m_current = 0;
            send(answer);
            return;
        }
        case Frame::Kind::Ahead:
            if (m_client) m_client->translate_ahead(frame.text, frame.target);
            return;
        case Frame::Kind::ForgetAhead:
            if (m_client) m_client->forget_ahead();
            return;
        default:
            return;  // the program's own frames only
    }
}

QByteArray EngineWorker::translate_through(QByteArray text, const QString& pair) const {
    auto* apertium = dynamic_cast<EmbeddedApertiumClient*>(m_client.get());
    if (!apertium)
        throw TranslationFailure(
            u"Only Apertium inside the program takes a text through a pair."_s);
    return apertium->translate_through_utf8(std::move(text), pair);
}

void EngineWorker::send(const Frame& frame) const {
    // A text in UTF-8 goes out as it is, after its head: never copied into one buffer with it.
    const QByteArray head =
        frame.utf8.isEmpty() ? worker::encoded(frame) : worker::encoded_head(frame);
    // From the chains' threads too: each frame goes whole.
    const std::scoped_lock lock(m_sending);
    write_all(head);
    write_all(frame.utf8);
}

void EngineWorker::write_all(QByteArrayView bytes) const {
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t wrote =
            ::write(m_output, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) std::_Exit(0);  // nobody reads the answers any more
        sent += wrote;
    }
}
