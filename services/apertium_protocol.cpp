// SPDX-License-Identifier: MIT
#include "apertium_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

QJsonObject json_object(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

}  // namespace

std::optional<std::vector<Pair>> parse_pairs(const QByteArray& body) {
    const QJsonValue data = json_object(body).value("responseData"_L1);
    if (!data.isArray()) return std::nullopt;
    std::vector<Pair> pairs;
    for (const QJsonValue& entry : data.toArray()) {
        const QJsonObject pair = entry.toObject();
        const QJsonValue source = pair.value("sourceLanguage"_L1);
        const QJsonValue target = pair.value("targetLanguage"_L1);
        if (!source.isString() || !target.isString()) return std::nullopt;
        pairs.push_back({source.toString(), target.toString()});
    }
    return pairs;
}

std::optional<QString> parse_translation(const QByteArray& body) {
    const QJsonValue translated =
        json_object(body).value("responseData"_L1).toObject().value("translatedText"_L1);
    if (!translated.isString()) return std::nullopt;
    QString text = translated.toString();
    if (!text.isValidUtf16()) return std::nullopt;
    return text;
}

QString error_reason(const QByteArray& body) {
    const QJsonObject error = json_object(body);
    const QString explanation = error.value("explanation"_L1).toString();
    return explanation.isEmpty() ? error.value("message"_L1).toString() : explanation;
}

QByteArray translate_form(const QString& text, const QString& langpair) {
    return "q=" + QUrl::toPercentEncoding(text) + "&langpair=" + QUrl::toPercentEncoding(langpair) +
           "&markUnknown=no";
}

}  // namespace apertium
