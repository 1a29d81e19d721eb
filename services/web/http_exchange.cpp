// SPDX-License-Identifier: MIT
#include "web/http_exchange.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {

QString in_seconds(milliseconds duration) {
    return QString::number(static_cast<double>(duration.count()) / 1000.0);
}

bool asks_to_come_back(int status) {
    return status == 429 || status == 503 || status == 529;
}

bool dropped(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::RemoteHostClosedError ||
           error == QNetworkReply::TemporaryNetworkFailureError ||
           error == QNetworkReply::NetworkSessionFailedError ||
           error == QNetworkReply::UnknownNetworkError;
}

// How a finished reply's transfer ended.
enum class Ending { Whole, Dropped, Failed };

// The body's length as the head announced it, where that counts: HTTP ignores Content-Length
// beside a Transfer-Encoding, and Qt leaves out the length of a body it uncompresses.
std::optional<qint64> announced_length(const QNetworkReply& reply) {
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid() || reply.hasRawHeader("Transfer-Encoding")) return std::nullopt;
    return length.toLongLong();
}

// Qt 6.4 tells a connection that closed after the head by the error, but a reset while it waits
// for the rest of the body, about half the time, by nothing but a body shorter than the head
// announced.
Ending ending_of(const QNetworkReply& reply, bool has_head, qsizetype received) {
    const QNetworkReply::NetworkError error = reply.error();
    if (dropped(error)) return Ending::Dropped;
    // Errors below the proxy's are the network's own; those above stand for the status.
    if (!has_head ||
        (error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError)) {
        return Ending::Failed;
    }
    return received < announced_length(reply).value_or(0) ? Ending::Dropped : Ending::Whole;
}

// Retry-After is a number of seconds or an HTTP date. Either is held to a day before it becomes
// milliseconds: no service means a longer wait, and a huge number would overflow.
std::optional<milliseconds> retry_after(const QByteArray& value) {
    constexpr milliseconds longest = std::chrono::hours(24);
    const QByteArray text = value.trimmed();
    bool number = false;
    const double wait = text.toDouble(&number);
    if (number && wait >= 0) {  // not NaN either
        const double held = std::min(wait, static_cast<double>(longest.count()) / 1000.0);
        return milliseconds(static_cast<qint64>(held * 1000.0));
    }
    // HTTP dates end in "GMT", which Qt 6.4 does not take for an RFC 2822 zone.
    QString date = QString::fromLatin1(text);
    if (date.endsWith(" GMT"_L1)) date.replace(date.size() - 3, 3, u"+0000"_s);
    const QDateTime when = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!when.isValid()) return std::nullopt;
    return milliseconds(
        std::clamp<qint64>(QDateTime::currentDateTimeUtc().msecsTo(when), 0, longest.count()));
}

}  // namespace

HttpExchange::HttpExchange(Settings settings) : m_settings(std::move(settings)) {}

std::vector<HttpExchange::Reply> HttpExchange::send(
    const std::vector<Request>& requests, const std::function<void(const Reply&)>& accept,
    const std::function<void(size_t request)>& answered) {
    Q_ASSERT(!m_loop);  // one send at a time
    // Made at the first request, not at start-up, where every millisecond shows.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        connect(m_network, &QNetworkAccessManager::finished, this, &HttpExchange::take_reply);
    }

    QEventLoop loop;  // a retry still waiting when the send ends goes with it
    m_loop = &loop;
    m_requests = &requests;
    m_accept = accept;
    m_answered = answered;
    m_queue.clear();
    for (size_t i = 0; i < requests.size(); ++i) m_queue.enqueue(i);
    m_replies.assign(requests.size(), Reply{});
    m_tries.assign(requests.size(), 0);
    m_waiting_to_retry = 0;
    m_failure.reset();
    const auto forget = qScopeGuard([this] {
        m_loop = nullptr;
        m_requests = nullptr;
        m_accept = nullptr;
        m_answered = nullptr;
        m_replies.clear();
    });

    start_next();
    if (!done()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!done()) {
        // The loop was ended from outside: the application is quitting.
        m_failure = TranslationFailure(u"The translation was interrupted."_s);
        give_up_all(GivenUp::Stopped);
    }
    if (m_failure) throw *m_failure;
    return std::exchange(m_replies, {});
}

// Every request answered, or a failure and nothing left in flight.
bool HttpExchange::done() const {
    return m_in_flight.isEmpty() && (m_failure || (m_queue.isEmpty() && m_waiting_to_retry == 0));
}

void HttpExchange::start_next() {
    while (!m_failure && !m_queue.isEmpty() &&
           m_in_flight.size() < std::max(1, m_settings.max_in_flight))
        start(m_queue.dequeue());
    if (done()) m_loop->quit();
}

void HttpExchange::start(size_t index) {
    const Request& request = (*m_requests)[index];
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
    m_in_flight.insert(reply, {index});

    // A server that sends a byte now and then never trips the idle time-out. The timer goes
    // with the reply.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this,
            [this, reply] { give_up(reply, GivenUp::TookTooLong); });
    deadline->start(m_settings.total_timeout);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply, limit = request.max_reply_bytes](qint64 received, qint64 total) {
                if (received > limit || total > limit) give_up(reply, GivenUp::TooLarge);
            });
}

void HttpExchange::take_reply(QNetworkReply* reply) {
    reply->deleteLater();
    Q_ASSERT(m_in_flight.contains(reply));
    const InFlight request = m_in_flight.take(reply);
    if (m_failure || request.given_up == GivenUp::Stopped) return start_next();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool has_head = status.isValid() && request.given_up == GivenUp::No;
    Reply answer;
    if (has_head) {
        answer.status = status.toInt();
        answer.reason_phrase =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        answer.body = reply->readAll();
        answer.retry_after = reply->rawHeader("Retry-After");
    }
    // A reply cut off after its head is a dropped connection too, whatever its status says.
    const Ending ending = request.given_up == GivenUp::No
                              ? ending_of(*reply, has_head, answer.body.size())
                              : Ending::Failed;
    const bool again =
        ending == Ending::Whole ? asks_to_come_back(answer.status) : ending == Ending::Dropped;
    if (again && m_tries[request.index] < m_settings.max_retries) {
        retry_later(request.index, answer.retry_after);
        return start_next();
    }

    if (ending != Ending::Whole) {
        m_failure = network_failure(*reply, request.given_up, has_head ? &answer : nullptr);
    } else {
        try {
            m_accept(answer);
            m_replies[request.index] = std::move(answer);
            if (m_answered) m_answered(request.index);
        } catch (const TranslationFailure& refused) {
            m_failure = refused;
        }
    }
    // Nothing after a failure is of use.
    if (m_failure) give_up_all(GivenUp::Stopped);
    start_next();
}

void HttpExchange::retry_later(size_t index, const QByteArray& retry_after_header) {
    const milliseconds doubling = m_settings.first_retry_wait * (1 << m_tries[index]);
    const milliseconds wait =
        std::min(retry_after(retry_after_header).value_or(doubling), m_settings.max_retry_wait);
    ++m_tries[index];
    ++m_waiting_to_retry;
    QTimer::singleShot(wait, m_loop, [this, index] {
        --m_waiting_to_retry;
        m_queue.prepend(index);
        start_next();
    });
}

void HttpExchange::give_up(QNetworkReply* reply, GivenUp why) {
    const auto found = m_in_flight.find(reply);
    if (found == m_in_flight.end()) return;  // it finished already
    found->given_up = why;
    reply->abort();
}

void HttpExchange::give_up_all(GivenUp why) {
    // abort() finishes a reply at once, and take_reply takes it out of m_in_flight.
    const QList<QNetworkReply*> replies = m_in_flight.keys();
    for (QNetworkReply* reply : replies) give_up(reply, why);
}

TranslationFailure HttpExchange::network_failure(const QNetworkReply& reply, GivenUp given_up,
                                                 const Reply* cut_off) const {
    const QString service = capitalized(m_settings.service);
    const QString check_network = u"Check the network connection."_s;
    switch (given_up) {
        case GivenUp::TookTooLong:
            return TranslationFailure(u"%1 did not finish answering within %2 seconds."_s.arg(
                service, in_seconds(m_settings.total_timeout)));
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
                service, in_seconds(m_settings.idle_timeout)));
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
            return TranslationFailure(u"Could not reach %1: %2. %3"_s.arg(
                m_settings.service, reply.errorString(),
                m_settings.remote ? check_network
                                  : u"Start the service there, or set FILE_TRANSLATOR_URL to "
                                    "the address of a running one %1."_s.arg(see_settings())));
        default:
            break;
    }
    const QString hint = m_settings.remote ? u' ' + check_network : QString();
    if (cut_off) {
        const std::optional<qint64> announced = announced_length(reply);
        const QString bytes = announced
                                  ? u" (%1 of %2 bytes)"_s.arg(cut_off->body.size()).arg(*announced)
                                  : QString();
        return TranslationFailure(
            u"The connection to %1 failed: it closed before the whole answer had arrived%2.%3"_s
                .arg(m_settings.service, bytes, hint));
    }
    return TranslationFailure(
        u"The connection to %1 failed: %2.%3"_s.arg(m_settings.service, reply.errorString(), hint));
}
