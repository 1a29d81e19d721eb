// SPDX-License-Identifier: MIT
#include "web/http_exchange.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <optional>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {

QString seconds(milliseconds duration) {
    return QString::number(static_cast<double>(duration.count()) / 1000.0);
}

// Why a request was given up by this side, where Qt only says it was cancelled.
enum class GivenUp { No, TookTooLong, TooLarge, Stopped };

bool asks_to_come_back(int status) {
    return status == 429 || status == 503 || status == 529;
}

bool dropped(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::RemoteHostClosedError ||
           error == QNetworkReply::TemporaryNetworkFailureError ||
           error == QNetworkReply::NetworkSessionFailedError ||
           error == QNetworkReply::UnknownNetworkError;
}

// Retry-After is a number of seconds or an HTTP date.
std::optional<milliseconds> retry_after(const QByteArray& value) {
    bool number = false;
    const double wait = value.trimmed().toDouble(&number);
    if (number && wait >= 0) return milliseconds(static_cast<qint64>(wait * 1000));
    const QDateTime when =
        QDateTime::fromString(QString::fromLatin1(value.trimmed()), Qt::RFC2822Date);
    if (!when.isValid()) return std::nullopt;
    return milliseconds(std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(when)));
}

}  // namespace

HttpExchange::HttpExchange(Settings settings) : m_settings(std::move(settings)) {}

HttpExchange::~HttpExchange() = default;

std::vector<HttpExchange::Reply> HttpExchange::send(
    const std::vector<Request>& requests, const std::function<void(const Reply&)>& accept) {
    struct Open {
        QPointer<QNetworkReply> reply;
        size_t index;
        GivenUp given_up = GivenUp::No;
    };
    // Made at the first request, not at start-up, where every millisecond shows.
    if (!m_network) m_network = std::make_unique<QNetworkAccessManager>();
    std::vector<Reply> replies(requests.size());
    std::vector<int> tries(requests.size(), 0);
    std::optional<TranslationFailure> failure;
    std::vector<std::shared_ptr<Open>> open;
    std::deque<size_t> ready;
    for (size_t i = 0; i < requests.size(); ++i) ready.push_back(i);
    int waiting = 0;  // requests waiting to be tried again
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
        const QString check_network = u"Check the network connection."_s;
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
                return TranslationFailure(u"Could not reach %1: %2. %3"_s.arg(
                    m_settings.service, reply.errorString(),
                    m_settings.remote ? check_network
                                      : u"Start the service there, or set FILE_TRANSLATOR_URL to "
                                        "the address of a running one %1."_s.arg(see_settings())));
            default:
                return TranslationFailure(u"The connection to %1 failed: %2.%3"_s.arg(
                    m_settings.service, reply.errorString(),
                    m_settings.remote ? u' ' + check_network : QString()));
        }
    };

    std::function<void()> send_more;
    std::function<void(size_t)> start = [&](size_t index) {
        const Request& request = requests[index];
        QNetworkRequest http(request.url);
        http.setTransferTimeout(static_cast<int>(m_settings.idle_timeout.count()));
        for (const auto& [name, value] : request.headers) http.setRawHeader(name, value);
        QNetworkReply* reply;
        if (request.body.isEmpty()) {
            reply = m_network->get(http);
        } else {
            http.setHeader(QNetworkRequest::ContentTypeHeader, request.content_type);
            reply = m_network->post(http, request.body);
        }
        auto state = std::make_shared<Open>(Open{reply, index});
        open.push_back(state);

        // A server that sends a byte now and then never trips the idle time-out.
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, [state] {
            state->given_up = GivenUp::TookTooLong;
            state->reply->abort();
        });
        deadline->start(m_settings.total_timeout);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [state, limit = request.max_reply_bytes](qint64 received, qint64 total) {
                             if (received > limit || total > limit) {
                                 state->given_up = GivenUp::TooLarge;
                                 state->reply->abort();
                             }
                         });
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, state] {
            QNetworkReply& finished = *state->reply;
            std::erase(open, state);
            finished.deleteLater();
            if (failure || state->given_up == GivenUp::Stopped) return send_more();

            const QVariant status = finished.attribute(QNetworkRequest::HttpStatusCodeAttribute);
            Reply answer;
            if (status.isValid() && state->given_up == GivenUp::No) {
                answer.status = status.toInt();
                answer.reason_phrase =
                    finished.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
                answer.body = finished.readAll();
                answer.retry_after = finished.rawHeader("Retry-After");
            }
            const bool again =
                state->given_up == GivenUp::No &&
                (status.isValid() ? asks_to_come_back(answer.status) : dropped(finished.error()));
            if (again && tries[state->index] < m_settings.max_retries) {
                const milliseconds doubling =
                    m_settings.first_retry_wait * (1 << tries[state->index]);
                const milliseconds wait = std::min(
                    retry_after(answer.retry_after).value_or(doubling), m_settings.max_retry_wait);
                ++tries[state->index];
                ++waiting;
                QTimer::singleShot(wait, &loop, [&, index = state->index] {
                    --waiting;
                    ready.push_front(index);
                    send_more();
                });
                return send_more();
            }

            if (!status.isValid() || state->given_up != GivenUp::No) {
                failure = network_failure(finished, state->given_up);
            } else {
                try {
                    accept(answer);
                    replies[state->index] = std::move(answer);
                    ++done;
                } catch (const TranslationFailure& refused) {
                    failure = refused;
                }
            }
            // Nothing after a failure is of use.
            if (failure) stop_all(GivenUp::Stopped);
            send_more();
        });
    };

    send_more = [&] {
        while (!failure && !ready.empty() &&
               std::ssize(open) < std::max(1, m_settings.max_in_flight)) {
            const size_t index = ready.front();
            ready.pop_front();
            start(index);
        }
        if (open.empty() && (failure ? true : waiting == 0 && done == requests.size())) loop.quit();
    };

    send_more();
    if (!open.empty() || waiting > 0) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!open.empty() || (!failure && done < requests.size())) {
        // The loop was ended from outside: the application is quitting.
        stop_all(GivenUp::Stopped);
        throw TranslationFailure(u"The translation was interrupted."_s);
    }
    if (failure) throw *failure;
    return replies;
}
