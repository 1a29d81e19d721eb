// SPDX-License-Identifier: MIT
#include "http_exchange.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString seconds(std::chrono::milliseconds duration) {
    return QString::number(static_cast<double>(duration.count()) / 1000.0);
}

// Why a request was given up by this side, where Qt only says it was cancelled.
enum class GivenUp { No, TookTooLong, TooLarge, Stopped };

}  // namespace

HttpExchange::HttpExchange(Settings settings) : m_settings(std::move(settings)) {}

HttpExchange::~HttpExchange() = default;

std::vector<HttpExchange::Reply> HttpExchange::send(
    const std::vector<Request>& requests, const std::function<void(const Reply&)>& accept) {
    struct Open {
        QPointer<QNetworkReply> reply;
        GivenUp given_up = GivenUp::No;
    };
    // Made at the first request, not at start-up, where every millisecond shows.
    if (!m_network) m_network = std::make_unique<QNetworkAccessManager>();
    std::vector<Reply> replies(requests.size());
    std::optional<TranslationFailure> failure;
    std::vector<std::shared_ptr<Open>> open;
    size_t next = 0;
    size_t done = 0;
    QEventLoop loop;

    const auto stop_all = [&](GivenUp why) {
        for (const std::shared_ptr<Open>& other : std::vector(open)) {
            if (!other->reply) continue;
            other->given_up = why;
            other->reply->abort();
        }
    };

    const auto network_failure = [this](QNetworkReply& reply, GivenUp given_up) {
        const QString service = capitalized(m_settings.service);
        switch (given_up) {
            case GivenUp::TookTooLong:
                return TranslationFailure(u"%1 did not finish answering within %2 seconds."_s.arg(
                    service, seconds(m_settings.total_timeout)));
            case GivenUp::TooLarge:
                return TranslationFailure(
                    u"%1 answered with far more data than a translation of the text can be."_s.arg(
                        service));
            case GivenUp::No:
            case GivenUp::Stopped:
                break;
        }
        switch (reply.error()) {
            case QNetworkReply::OperationCanceledError:  // the idle time-out
            case QNetworkReply::TimeoutError:
                return TranslationFailure(u"%1 did not answer within %2 seconds."_s.arg(
                    service, seconds(m_settings.idle_timeout)));
            case QNetworkReply::ConnectionRefusedError:
            case QNetworkReply::HostNotFoundError:
                return TranslationFailure(
                    u"Could not reach %1: %2. Start the service there, or set FILE_TRANSLATOR_URL "
                    "to the address of a running one."_s.arg(m_settings.service,
                                                             reply.errorString()));
            default:
                return TranslationFailure(u"The connection to %1 failed: %2."_s.arg(
                    m_settings.service, reply.errorString()));
        }
    };

    std::function<void()> send_more = [&] {
        while (!failure && next < requests.size() &&
               std::ssize(open) < std::max(1, m_settings.max_in_flight)) {
            const Request& request = requests[next];
            QNetworkRequest http(request.url);
            http.setTransferTimeout(static_cast<int>(m_settings.idle_timeout.count()));
            QNetworkReply* reply;
            if (request.form.isEmpty()) {
                reply = m_network->get(http);
            } else {
                http.setHeader(QNetworkRequest::ContentTypeHeader,
                               "application/x-www-form-urlencoded"_ba);
                reply = m_network->post(http, request.form);
            }
            auto state = std::make_shared<Open>(Open{reply});
            open.push_back(state);

            // A server that sends a byte now and then never trips the idle time-out.
            auto* deadline = new QTimer(reply);
            deadline->setSingleShot(true);
            QObject::connect(deadline, &QTimer::timeout, reply, [state] {
                state->given_up = GivenUp::TookTooLong;
                state->reply->abort();
            });
            deadline->start(m_settings.total_timeout);
            QObject::connect(
                reply, &QNetworkReply::downloadProgress, reply,
                [state, limit = request.max_reply_bytes](qint64 received, qint64 total) {
                    if (received > limit || total > limit) {
                        state->given_up = GivenUp::TooLarge;
                        state->reply->abort();
                    }
                });
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, state, index = next] {
                QNetworkReply& finished = *state->reply;
                std::erase(open, state);
                finished.deleteLater();
                if (!failure && state->given_up != GivenUp::Stopped) {
                    const QVariant status =
                        finished.attribute(QNetworkRequest::HttpStatusCodeAttribute);
                    if (state->given_up != GivenUp::No || !status.isValid()) {
                        failure = network_failure(finished, state->given_up);
                    } else {
                        Reply& answer = replies[index];
                        answer.status = status.toInt();
                        answer.reason_phrase =
                            finished.attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                .toString();
                        answer.body = finished.readAll();
                        answer.retry_after = finished.rawHeader("Retry-After");
                        try {
                            accept(answer);
                            ++done;
                        } catch (const TranslationFailure& refused) {
                            failure = refused;
                        }
                    }
                    // Nothing after a failure is of use.
                    if (failure) stop_all(GivenUp::Stopped);
                }
                send_more();
            });
            ++next;
        }
        if (open.empty() && (failure || done == requests.size())) loop.quit();
    };

    send_more();
    if (!open.empty()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!open.empty()) {
        // The loop was ended from outside: the application is quitting.
        stop_all(GivenUp::Stopped);
        throw TranslationFailure(u"The translation was interrupted."_s);
    }
    if (failure) throw *failure;
    return replies;
}
