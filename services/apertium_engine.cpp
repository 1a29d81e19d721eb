// SPDX-License-Identifier: MIT
#include "apertium_engine.h"

#include "apertium_routes.h"
#include "language_detector.h"

using namespace Qt::StringLiterals;

QString ApertiumEngine::service() const {
    return u"the translation service at %1"_s.arg(m_endpoint.toDisplayString(QUrl::RemoveUserInfo));
}

std::optional<QString> ApertiumEngine::prepare(HttpExchange& http, const QString& text,
                                               const Language& target) {
    require_web_address(m_endpoint);
    const std::vector<apertium::Pair>& pairs = installed_pairs(http);
    const auto unknown_words = [&](const apertium::Pair& pair, const QString& sample) {
        HttpExchange::Request request(
            url_of(m_endpoint, u"/translate"_s),
            // Without the text's own asterisks, which would read as APY's marks.
            "q=" + QUrl::toPercentEncoding(QString(sample).remove(u'*')) + "&langpair=" +
                QUrl::toPercentEncoding(pair.source + u'|' + pair.target) + "&markUnknown=yes");
        const std::vector<HttpExchange::Reply> replies =
            http.send({request}, [this](const HttpExchange::Reply& reply) { check(reply); });
        const std::optional<QString> marked = apertium::parse_translation(replies.front().body);
        if (!marked) reject_answer();
        return apertium::marked_unknown_words(*marked);
    };
    const std::vector<size_t> route = apertium::route(pairs, text, detect_languages(text), target,
                                                      false, service(), unknown_words);
    if (route.empty()) return std::nullopt;  // already in the target language
    const apertium::Pair& pair = pairs[route.front()];
    return pair.source + u'|' + pair.target;
}

const std::vector<apertium::Pair>& ApertiumEngine::installed_pairs(HttpExchange& http) {
    if (m_pairs) return *m_pairs;
    const std::vector<HttpExchange::Reply> replies =
        http.send({{url_of(m_endpoint, u"/listPairs"_s)}},
                  [this](const HttpExchange::Reply& reply) { check(reply); });
    std::optional<std::vector<apertium::Pair>> pairs = apertium::parse_pairs(replies.front().body);
    if (!pairs) reject_answer();
    return m_pairs.emplace(std::move(*pairs));
}

HttpExchange::Request ApertiumEngine::request(const QString& langpair,
                                              const QStringList& texts) const {
    HttpExchange::Request request{url_of(m_endpoint, u"/translate"_s),
                                  apertium::translate_form(texts.front(), langpair)};
    // Room for a longer translation in escaped JSON, but not for a runaway answer.
    request.max_reply_bytes = 1024 * 1024 + 16 * request.body.size();
    // APY's worker processes (-j) share one listening socket and translate one request at a
    // time each; a kept-alive connection stays with the process that took it, and the client's
    // connections often land on the same one and queue there for the whole text. A connection
    // per request goes to whichever process is free to take it. On loopback or a LAN, which is
    // where APY runs, a connection costs far less than a translation.
    request.headers.emplace_back("Connection", "close");
    return request;
}

void ApertiumEngine::check(const HttpExchange::Reply& reply) const {
    if (reply.status == 200) return;
    QString reason = apertium::error_reason(reply.body);
    if (reason.isEmpty())
        reason = u"HTTP %1 %2"_s.arg(reply.status).arg(reply.reason_phrase).trimmed();
    const QString who = capitalized(service());
    if (reply.status == 429) {
        throw TranslationFailure(
            u"%1 is busy (%2); wait a while before trying again."_s.arg(who, reason));
    }
    if (reply.status >= 500) {
        throw TranslationFailure(u"%1 ran into a problem of its own: %2"_s.arg(who, reason));
    }
    throw TranslationFailure(u"%1 refused the request: %2"_s.arg(who, reason));
}

QStringList ApertiumEngine::translations(const QStringList& texts,
                                         const HttpExchange::Reply& reply) const {
    std::optional<QString> translation = apertium::parse_translation(reply.body);
    if (!translation) reject_answer();
    return {apertium::with_asterisks(std::move(*translation), texts.front())};
}
