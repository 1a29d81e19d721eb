// SPDX-License-Identifier: MIT
#include "engines/json_service.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

std::optional<QString> JsonService::service_target(HttpExchange& http, const QString&,
                                                   const Language& target) {
    if (m_key_required && api_key().isEmpty()) {
        throw TranslationFailure(
            u"%1 needs an API key: set FILE_TRANSLATOR_API_KEY to your key %2."_s.arg(
                capitalized(name()), see_settings()));
    }
    require_web_address();
    if (!m_offered) m_offered = offered_targets(http);
    QString code = service_code(target, *m_offered);
    if (code.isEmpty()) {
        throw TranslationFailure(u"%1 does not offer %2 (%3) as a target language."_s.arg(
            capitalized(name()), capitalized(target.name), target.code));
    }
    return code;
}

qsizetype JsonService::request_bytes(const QString& text) const {
    // As it stands in a JSON array: escaped, quoted, with a comma.
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).size() - 1;
}

HttpExchange::Request JsonService::json_request(const QString& path,
                                                const QJsonObject& body) const {
    HttpExchange::Request request =
        request_to(path, QJsonDocument(body).toJson(QJsonDocument::Compact));
    request.content_type = "application/json";
    // Room for longer translations in escaped JSON, but not for a runaway answer.
    request.max_reply_bytes = 1024 * 1024 + 16 * request.body.size();
    return request;
}

QJsonObject JsonService::get_json(HttpExchange& http, const QString& path) const {
    const QJsonDocument document = QJsonDocument::fromJson(fetch(http, request_to(path)));
    if (document.isArray()) return QJsonObject{{QString(), document.array()}};
    if (!document.isObject()) reject_answer();
    return document.object();
}

QStringList JsonService::texts_in(const QJsonValue& list, const QString& key) const {
    if (!list.isArray()) reject_answer();
    QStringList texts;
    for (const QJsonValue& entry : list.toArray()) {
        const QJsonValue text = entry[key];
        if (!text.isString() || !text.toString().isValidUtf16()) reject_answer();
        texts.append(text.toString());
    }
    return texts;
}

QJsonObject JsonService::json_object(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

QStringList JsonService::strings(const QJsonValue& array, const QString& key) {
    QStringList values;
    for (const QJsonValue& entry : array.toArray()) values.append(entry[key].toString());
    return values;
}

QString JsonService::offered_as(const QStringList& candidates, const QStringList& offered) {
    for (const QString& candidate : candidates) {
        for (const QString& code : offered) {
            if (code.compare(candidate, Qt::CaseInsensitive) == 0) return code;
        }
    }
    return {};
}

QString JsonService::base_code(const Language& language) {
    return language.code.section(u'-', 0, 0);
}
