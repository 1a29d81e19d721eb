// SPDX-License-Identifier: MIT
#include "web/web_service.h"

using namespace Qt::StringLiterals;

void WebService::throw_if_error(const HttpExchange::Reply& reply) const {
    if (reply.status == 200) return;
    QString words = error_words(reply.body);
    if (words.isEmpty())
        words = u"HTTP %1 %2"_s.arg(reply.status).arg(reply.reason_phrase).trimmed();
    if (const QString special = special_status(reply.status, reply.body, words);
        !special.isEmpty()) {
        throw TranslationFailure(special);
    }
    const QString who = capitalized(name());
    if (reply.status == 429 || reply.status == 529) {
        throw TranslationFailure(u"%1 is busy and kept refusing requests: %2"_s.arg(who, words));
    }
    if (takes_api_key() && (reply.status == 401 || reply.status == 403)) {
        throw TranslationFailure(
            u"%1 refused the API key: %2. Check FILE_TRANSLATOR_API_KEY %3."_s.arg(who, words,
                                                                                   see_settings()));
    }
    if (reply.status >= 500) {
        throw TranslationFailure(u"%1 ran into a problem of its own: %2"_s.arg(who, words));
    }
    throw TranslationFailure(u"%1 refused the request: %2"_s.arg(who, words));
}

QUrl WebService::url_of(const QString& path) const {
    QUrl url = m_endpoint;
    QString base = url.path();
    while (base.endsWith(u'/')) base.chop(1);
    url.setPath(base + path.section(u'?', 0, 0));
    if (path.contains(u'?')) url.setQuery(path.section(u'?', 1));
    return url;
}

QString WebService::host() const {
    return m_endpoint.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath);
}

void WebService::require_web_address() const {
    if (m_endpoint.isValid() &&
        (m_endpoint.scheme() == "http"_L1 || m_endpoint.scheme() == "https"_L1)) {
        return;
    }
    throw TranslationFailure(
        u"The translation service address “%1” is not an http or https address. Set "
        "FILE_TRANSLATOR_URL to the service's address %2."_s.arg(
            m_endpoint.toDisplayString(QUrl::RemoveUserInfo), see_settings()));
}

void WebService::reject_answer() const {
    throw TranslationFailure(
        u"%1 answered with something that is not what it should send. Check that "
        "FILE_TRANSLATOR_URL and FILE_TRANSLATOR_ENGINE name the same service %2."_s.arg(
            capitalized(name()), see_settings()));
}

HttpExchange::Request WebService::request_to(const QString& path, QByteArray body) const {
    HttpExchange::Request request(url_of(path), std::move(body));
    if (!m_key_header.isEmpty() && !m_api_key.isEmpty())
        request.headers.append({m_key_header, m_key_prefix + m_api_key.toUtf8()});
    return request;
}

QByteArray WebService::fetch(HttpExchange& http, const HttpExchange::Request& request) const {
    return http.send({request}, [this](const HttpExchange::Reply& reply) { throw_if_error(reply); })
        .front()
        .body;
}
