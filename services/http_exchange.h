// SPDX-License-Identifier: MIT
#pragma once

#include "failure.h"

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;

// Sends a batch of HTTP requests to one service, a few at a time over kept-alive connections,
// and waits for all of them while the window goes on painting but takes no input.
class HttpExchange {
public:
    struct Settings {
        QString service;  // how messages name the service: "the translation service at …"
        // How long a request may go without any data moving, and how long it may take in all.
        std::chrono::milliseconds idle_timeout{std::chrono::seconds(60)};
        std::chrono::milliseconds total_timeout{std::chrono::minutes(10)};
        int max_in_flight = 2;
    };
    struct Request {
        QUrl url;
        QByteArray form;  // POSTed form-encoded when not empty, else a GET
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

    // Sends every request and returns the replies in request order. accept sees each reply as
    // it arrives and throws TranslationFailure to end the whole exchange; network failures,
    // time-outs and oversized replies end it with a TranslationFailure too.
    std::vector<Reply> send(const std::vector<Request>& requests,
                            const std::function<void(const Reply&)>& accept);

private:
    Settings m_settings;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
