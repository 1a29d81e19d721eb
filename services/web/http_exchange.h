// SPDX-License-Identifier: MIT
#pragma once

#include "failure.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QNetworkAccessManager;

// Sends a batch of HTTP requests to one service, a few at a time over kept-alive connections,
// and waits for all of them while the window goes on painting but takes no input. Answers that
// ask to come back later (429, 503, 529) and dropped connections are tried again a few times.
class HttpExchange {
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
    ~HttpExchange();
    Q_DISABLE_COPY_MOVE(HttpExchange)

    const Settings& settings() const { return m_settings; }

    // Sends every request and returns the replies in request order. accept sees each final
    // reply as it arrives and throws TranslationFailure to end the whole exchange; network
    // failures, time-outs and oversized replies end it with a TranslationFailure too.
    std::vector<Reply> send(const std::vector<Request>& requests,
                            const std::function<void(const Reply&)>& accept);

private:
    Settings m_settings;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
