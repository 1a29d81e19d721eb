// SPDX-License-Identifier: MIT
#include "engines/libretranslate.h"

using namespace Qt::StringLiterals;

LibreTranslateService::LibreTranslateService(QUrl endpoint, QString api_key)
    : JsonService(endpoint.isEmpty() ? QUrl(u"http://127.0.0.1:5000"_s) : std::move(endpoint),
                  std::move(api_key)) {}

QStringList LibreTranslateService::offered_targets(HttpExchange& http) {
    const QJsonValue languages = get_json(http, u"/languages"_s).value(QString());
    if (!languages.isArray()) reject_answer();

    // The server's own limit on a request's characters, read once; -1 means none. These are the
    // settings of its web page, which not every server gives (older ones have none, a proxy may
    // keep them back): without them the usual limit holds. Asked after the languages, so a
    // server that is not there at all is not waited for twice.
    int char_limit = -1;
    try {
        const HttpExchange::Reply reply =
            http.send({request_to(u"/frontend/settings"_s)}, [](const HttpExchange::Reply&) {})
                .front();
        if (reply.status == 200)
            char_limit = json_object(reply.body).value("charLimit"_L1).toInt(-1);
    } catch (const TranslationFailure&) {
        // Dropped or too slow: the server has just answered for its languages, so it is there.
        char_limit = -1;
    }
    if (char_limit > 0) m_char_limit = std::min<qsizetype>(m_char_limit, char_limit);
    return strings(languages, u"code"_s);
}

QString LibreTranslateService::service_code(const Language& target,
                                            const QStringList& offered) const {
    QStringList candidates{target.code};
    if (target.code == "zh-cn"_L1) candidates += {u"zh-hans"_s, u"zh"_s};
    if (target.code == "zh-tw"_L1) candidates += {u"zh-hant"_s};
    if (target.code != "zh-tw"_L1) candidates.append(base_code(target));
    return offered_as(candidates, offered);
}

HttpExchange::Request LibreTranslateService::translation_request(const QString& target,
                                                                 const QStringList& texts) const {
    QJsonObject body{{u"q"_s, texts.front()},
                     {u"source"_s, u"auto"_s},
                     {u"target"_s, target},
                     {u"format"_s, u"text"_s}};
    if (!api_key().isEmpty()) body.insert(u"api_key"_s, api_key());
    return json_request(u"/translate"_s, body);
}

QStringList LibreTranslateService::translations(const QStringList&,
                                                const HttpExchange::Reply& reply) const {
    const QJsonValue text = json_object(reply.body).value("translatedText"_L1);
    if (!text.isString() || !text.toString().isValidUtf16()) reject_answer();
    return {text.toString()};
}

QString LibreTranslateService::error_words(const QByteArray& body) const {
    return json_object(body).value("error"_L1).toString();
}
