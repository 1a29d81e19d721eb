// SPDX-License-Identifier: MIT
#include "json_engines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

QJsonObject json_object(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

// The first of the candidates the service offers, in the service's own spelling.
QString offered_as(const QStringList& candidates, const QStringList& offered) {
    for (const QString& candidate : candidates) {
        for (const QString& code : offered) {
            if (code.compare(candidate, Qt::CaseInsensitive) == 0) return code;
        }
    }
    return {};
}

QString base_code(const Language& language) {
    return language.code.section(u'-', 0, 0);
}

}  // namespace

// ----- what the three have in common

std::optional<QString> JsonEngine::prepare(HttpExchange& http, const QString&,
                                           const Language& target) {
    if (m_key_required && m_api_key.isEmpty()) {
        throw TranslationFailure(
            u"%1 needs an API key: set FILE_TRANSLATOR_API_KEY to your key %2."_s.arg(
                capitalized(service()), see_settings()));
    }
    require_web_address(m_endpoint);
    if (!m_offered) m_offered = offered_targets(http);
    const QString code = service_code(target, *m_offered);
    if (code.isEmpty()) {
        throw TranslationFailure(u"%1 does not offer %2 (%3) as a target language."_s.arg(
            capitalized(service()), capitalized(target.name), target.code));
    }
    return code;
}

qsizetype JsonEngine::request_bytes(const QString& text) const {
    // As it stands in a JSON array: escaped, quoted, with a comma.
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).size() - 1;
}

void JsonEngine::check(const HttpExchange::Reply& reply) const {
    if (reply.status == 200) return;
    const QJsonObject body = json_object(reply.body);
    QString words = error_words(body);
    if (words.isEmpty())
        words = u"HTTP %1 %2"_s.arg(reply.status).arg(reply.reason_phrase).trimmed();
    const QString who = capitalized(service());
    if (const QString special = special_status(reply.status, body, words); !special.isEmpty()) {
        throw TranslationFailure(special);
    }
    if (reply.status == 429 || reply.status == 529) {
        throw TranslationFailure(u"%1 is busy and kept refusing requests: %2"_s.arg(who, words));
    }
    if (reply.status == 401 || reply.status == 403) {
        throw TranslationFailure(
            u"%1 refused the API key: %2. Check FILE_TRANSLATOR_API_KEY %3."_s.arg(who, words,
                                                                                   see_settings()));
    }
    if (reply.status >= 500) {
        throw TranslationFailure(u"%1 ran into a problem of its own: %2"_s.arg(who, words));
    }
    throw TranslationFailure(u"%1 refused the request: %2"_s.arg(who, words));
}

HttpExchange::Request JsonEngine::json_request(const QString& path, const QJsonObject& body) const {
    HttpExchange::Request request{url_of(m_endpoint, path)};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.content_type = "application/json";
    if (!m_key_header.isEmpty() && !m_api_key.isEmpty()) {
        request.headers.append({m_key_header, m_key_prefix + m_api_key.toUtf8()});
    }
    // Room for longer translations in escaped JSON, but not for a runaway answer.
    request.max_reply_bytes = 1024 * 1024 + 16 * request.body.size();
    return request;
}

QJsonObject JsonEngine::get_json(HttpExchange& http, const QString& path) const {
    QUrl url = url_of(m_endpoint, path.section(u'?', 0, 0));
    url.setQuery(path.section(u'?', 1));
    HttpExchange::Request request{url};
    if (!m_key_header.isEmpty() && !m_api_key.isEmpty()) {
        request.headers.append({m_key_header, m_key_prefix + m_api_key.toUtf8()});
    }
    const QByteArray body =
        http.send({request}, [this](const HttpExchange::Reply& reply) { check(reply); })
            .front()
            .body;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Some answers are a bare array; callers find it under "".
    if (document.isArray()) return QJsonObject{{QString(), document.array()}};
    if (!document.isObject()) reject_answer();
    return document.object();
}

QStringList JsonEngine::strings(const QJsonValue& array, const QString& key) {
    QStringList values;
    for (const QJsonValue& entry : array.toArray()) values.append(entry[key].toString());
    return values;
}

QStringList JsonEngine::texts_in(const QJsonValue& list, const QString& key) const {
    if (!list.isArray()) reject_answer();
    QStringList texts;
    for (const QJsonValue& entry : list.toArray()) {
        const QJsonValue text = entry[key];
        if (!text.isString() || !text.toString().isValidUtf16()) reject_answer();
        texts.append(text.toString());
    }
    return texts;
}

// ----- LibreTranslate

LibreTranslateEngine::LibreTranslateEngine(QUrl endpoint, QString api_key)
    : JsonEngine(endpoint.isEmpty() ? QUrl(u"http://127.0.0.1:5000"_s) : std::move(endpoint),
                 std::move(api_key)) {}

QStringList LibreTranslateEngine::offered_targets(HttpExchange& http) {
    const QJsonValue languages = get_json(http, u"/languages"_s).value(QString());
    if (!languages.isArray()) reject_answer();

    // The server's own limit on a request's characters, read once; -1 means none. These are the
    // settings of its web page, which not every server gives (older ones have none, a proxy may
    // keep them back): without them the usual limit holds. Asked after the languages, so a
    // server that is not there at all is not waited for twice.
    try {
        const HttpExchange::Reply reply =
            http.send({HttpExchange::Request{url_of(m_endpoint, u"/frontend/settings"_s)}},
                      [](const HttpExchange::Reply&) {})
                .front();
        const int char_limit =
            reply.status == 200 ? json_object(reply.body).value("charLimit"_L1).toInt(-1) : -1;
        if (char_limit > 0) m_char_limit = std::min<qsizetype>(m_char_limit, char_limit);
    } catch (const TranslationFailure&) {
        // Dropped or too slow: the server has just answered for its languages, so it is there.
    }
    return strings(languages, u"code"_s);
}

QString LibreTranslateEngine::service_code(const Language& target,
                                           const QStringList& offered) const {
    QStringList candidates{target.code};
    if (target.code == "zh-cn"_L1) candidates += {u"zh-hans"_s, u"zh"_s};
    if (target.code == "zh-tw"_L1) candidates += {u"zh-hant"_s};
    if (target.code != "zh-tw"_L1) candidates.append(base_code(target));
    return offered_as(candidates, offered);
}

HttpExchange::Request LibreTranslateEngine::request(const QString& target,
                                                    const QStringList& texts) const {
    QJsonObject body{{u"q"_s, texts.front()},
                     {u"source"_s, u"auto"_s},
                     {u"target"_s, target},
                     {u"format"_s, u"text"_s}};
    if (!m_api_key.isEmpty()) body.insert(u"api_key"_s, m_api_key);  // LibreTranslate takes it here
    return json_request(u"/translate"_s, body);
}

QStringList LibreTranslateEngine::translations(const QStringList&,
                                               const HttpExchange::Reply& reply) const {
    const QJsonValue text = json_object(reply.body).value("translatedText"_L1);
    if (!text.isString() || !text.toString().isValidUtf16()) reject_answer();
    return {text.toString()};
}

QString LibreTranslateEngine::error_words(const QJsonObject& body) const {
    return body.value("error"_L1).toString();
}

// ----- DeepL

namespace {

QUrl deepl_endpoint(QUrl endpoint, const QString& api_key) {
    if (!endpoint.isEmpty()) return endpoint;
    // Keys of the free plan end in ":fx" and work only on the free plan's host.
    return QUrl(api_key.endsWith(":fx"_L1) ? u"https://api-free.deepl.com"_s
                                           : u"https://api.deepl.com"_s);
}

}  // namespace

DeepLEngine::DeepLEngine(QUrl endpoint, const QString& api_key)
    : JsonEngine(deepl_endpoint(std::move(endpoint), api_key), api_key) {
    m_key_header = "Authorization";
    m_key_prefix = "DeepL-Auth-Key ";
    m_key_required = true;
}

QStringList DeepLEngine::offered_targets(HttpExchange& http) {
    const QJsonValue languages = get_json(http, u"/v2/languages?type=target"_s).value(QString());
    if (!languages.isArray()) reject_answer();
    return strings(languages, u"language"_s);
}

QString DeepLEngine::service_code(const Language& target, const QStringList& offered) const {
    // DeepL wants a variety of English and Portuguese, and a script for Chinese.
    static const QHash<QString, QString> varieties{{u"en"_s, u"EN-US"_s},
                                                   {u"pt"_s, u"PT-PT"_s},
                                                   {u"zh"_s, u"ZH-HANS"_s},
                                                   {u"zh-cn"_s, u"ZH-HANS"_s},
                                                   {u"zh-tw"_s, u"ZH-HANT"_s}};
    QStringList candidates{varieties.value(target.code, target.code.toUpper())};
    if (target.code != "zh-tw"_L1) candidates.append(base_code(target).toUpper());
    return offered_as(candidates, offered);
}

HttpExchange::Request DeepLEngine::request(const QString& target, const QStringList& texts) const {
    return json_request(u"/v2/translate"_s, {{u"text"_s, QJsonArray::fromStringList(texts)},
                                             {u"target_lang"_s, target},
                                             {u"preserve_formatting"_s, true}});
}

QStringList DeepLEngine::translations(const QStringList&, const HttpExchange::Reply& reply) const {
    return texts_in(json_object(reply.body).value("translations"_L1), u"text"_s);
}

QString DeepLEngine::error_words(const QJsonObject& body) const {
    const QString message = body.value("message"_L1).toString();
    const QString detail = body.value("detail"_L1).toString();
    return detail.isEmpty() ? message : message.isEmpty() ? detail : message + u": "_s + detail;
}

QString DeepLEngine::special_status(int status, const QJsonObject&, const QString& words) const {
    if (status != 456) return {};
    return u"%1: the quota of this API key is used up (%2). It renews with the next billing "
           u"period, "
           "or raise it in your DeepL account."_s.arg(capitalized(service()), words);
}

// ----- Google Cloud Translation, basic (v2)

GoogleEngine::GoogleEngine(QUrl endpoint, QString api_key)
    : JsonEngine(
          endpoint.isEmpty() ? QUrl(u"https://translation.googleapis.com"_s) : std::move(endpoint),
          std::move(api_key)) {
    m_key_header = "X-Goog-Api-Key";
    m_key_required = true;
}

QStringList GoogleEngine::offered_targets(HttpExchange& http) {
    const QJsonValue languages =
        get_json(http, u"/language/translate/v2/languages"_s).value("data"_L1)["languages"_L1];
    if (!languages.isArray()) reject_answer();
    return strings(languages, u"language"_s);
}

QString GoogleEngine::service_code(const Language& target, const QStringList& offered) const {
    QStringList candidates{target.code};
    if (target.code != "zh-tw"_L1) candidates.append(base_code(target));
    if (target.code == "zh"_L1) candidates.append(u"zh-cn"_s);
    if (target.code == "he"_L1) candidates.append(u"iw"_s);
    return offered_as(candidates, offered);
}

HttpExchange::Request GoogleEngine::request(const QString& target, const QStringList& texts) const {
    // "text", not the default "html", or entities such as &#39; end up in the user's file.
    return json_request(u"/language/translate/v2"_s, {{u"q"_s, QJsonArray::fromStringList(texts)},
                                                      {u"target"_s, target},
                                                      {u"format"_s, u"text"_s}});
}

QStringList GoogleEngine::translations(const QStringList&, const HttpExchange::Reply& reply) const {
    return texts_in(json_object(reply.body).value("data"_L1)["translations"_L1],
                    u"translatedText"_s);
}

QString GoogleEngine::error_words(const QJsonObject& body) const {
    return body.value("error"_L1)["message"_L1].toString();
}

QString GoogleEngine::special_status(int status, const QJsonObject& body,
                                     const QString& words) const {
    // A used-up quota comes as 403, the status of a key that is refused, or as 429 once the
    // tries again have not helped; only the reasons tell them apart.
    if (status != 403 && status != 429) return {};
    static const QStringList quota_reasons{u"rateLimitExceeded"_s, u"userRateLimitExceeded"_s,
                                           u"dailyLimitExceeded"_s, u"quotaExceeded"_s};
    const QJsonObject error = body.value("error"_L1).toObject();
    bool quota = error.value("status"_L1) == "RESOURCE_EXHAUSTED"_L1 ||
                 words.contains("Limit Exceeded"_L1, Qt::CaseInsensitive) ||
                 words.contains("quota"_L1, Qt::CaseInsensitive);
    for (const QJsonValue& detail : error.value("errors"_L1).toArray())
        quota = quota || quota_reasons.contains(detail["reason"_L1].toString());
    if (!quota) return {};
    return u"%1: a quota of this API key is used up (%2). Try again when it renews (limits per "
           "minute after a minute, daily limits the next day), or raise it in the Google Cloud "
           "console."_s.arg(capitalized(service()), words);
}
