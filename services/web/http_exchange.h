// SPDX-License-Identifier: MIT
#pragma once

#include "failure.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

// Sends a batch of HTTP requests to one service, a few at a time (over kept-alive connections
// unless a request asks for one of its own), and waits for all of them while the window goes on
// painting but takes no input. Answers that ask to come back later (429, 503, 529) and dropped
// connections, also those that drop in the middle of an answer, are tried again a few times.
class HttpExchange final : public QObject {
    Q_OBJECT

public:
    struct Settings {
        QString service;  // how messages name the service: "the translation service at …"
        // A cloud service rather than one the user runs: when it cannot be reached, the network
        // is what to check, not the service.
        bool remote = false;
        // How long a request may go without any data moving, and how long it may take in all.
        std::chrono::milliseconds idle_timeout{std::chrono::seconds(60)};
        std::chrono::milliseconds total_timeout{std::chrono::minutes(10)};
        int max_in_flight = 2;
        int max_retries = 3;
        // Waits between tries double from this, unless the service says how long to wait,
        // which is honoured up to max_retry_wait.
        std::chrono::milliseconds first_retry_wait{500};
        std::chrono::milliseconds max_retry_wait{std::chrono::seconds(30)};
    };
    struct Request {
        Request(QUrl to, QByteArray posted = {}) : url(std::move(to)), body(std::move(posted)) {}

        QUrl url;
        QByteArray body;  // POSTed when not empty, else the request is a GET
        QByteArray content_type = "application/x-www-form-urlencoded";
        QList<std::pair<QByteArray, QByteArray>> headers;
        qint64 max_reply_bytes = 16 * 1024 * 1024;
    };
    struct Reply {
        int status = 0;
        QString reason_phrase;
        QByteArray body;
        QByteArray retry_after;  // the Retry-After header, when the service sent one
    };

    explicit HttpExchange(Settings settings);
    Q_DISABLE_COPY_MOVE(HttpExchange)

    // Sends every request and returns the replies in request order. accept sees each final
    // reply as it arrives and throws TranslationFailure to end the whole exchange; network
    // failures, time-outs and oversized replies end it with a TranslationFailure too. answered,
    // when given, hears the index of each request whose reply accept took.
    std::vector<Reply> send(const std::vector<Request>& requests,
                            const std::function<void(const Reply&)>& accept,
                            const std::function<void(size_t request)>& answered = {});

private slots:
    void start_next();
    void take_reply(QNetworkReply* reply);

private:
    // Why this side gave a request up, where Qt only says it was cancelled.
    enum class GivenUp { No, TookTooLong, TooLarge, Stopped };
    struct InFlight {
        size_t index = 0;  // into the requests of the send under way
        GivenUp given_up = GivenUp::No;
    };

    void start(size_t index);
    void give_up(QNetworkReply* reply, GivenUp why);
    void give_up_all(GivenUp why);
    void retry_later(size_t index, const QByteArray& retry_after);
    // cut_off: what came of a reply whose connection closed after its head.
    TranslationFailure network_failure(const QNetworkReply& reply, GivenUp given_up,
                                       const Reply* cut_off) const;
    bool done() const;

    Settings m_settings;
    QNetworkAccessManager* m_network = nullptr;  // made at the first send

    // The state of the send under way, set afresh by each one.
    const std::vector<Request>* m_requests = nullptr;
    std::function<void(const Reply&)> m_accept;
    std::function<void(size_t)> m_answered;
    QEventLoop* m_loop = nullptr;
    QQueue<size_t> m_queue;  // requests waiting to go, by index
    QHash<QNetworkReply*, InFlight> m_in_flight;
    std::vector<Reply> m_replies;
    std::vector<int> m_tries;
    int m_waiting_to_retry = 0;
    std::optional<TranslationFailure> m_failure;
};
