// SPDX-License-Identifier: MIT
#pragma once

#include "web/web_service.h"

#include <QJsonObject>
#include <QJsonValue>
#include <optional>

// What the services that speak JSON and find the source language themselves share: the target
// languages they offer, asked once, JSON requests that keep the API key out of every URL, and
// JSON answers read strictly.
class JsonService : public WebService {
public:
    using WebService::WebService;

    std::optional<QString> service_target(HttpExchange& http, const QString& text,
                                          const Language& target) override;
    qsizetype request_bytes(const QString& text) const override;

protected:
    // The service's own name for the target, from the codes it offers; empty when it offers
    // none of them.
    virtual QString service_code(const Language& target, const QStringList& offered) const = 0;
    // The target codes the service offers, as it lists them.
    virtual QStringList offered_targets(HttpExchange& http) = 0;

    // A POST of body as JSON to path.
    HttpExchange::Request json_request(const QString& path, const QJsonObject& body) const;
    // The JSON answer to a GET of path; a bare array is found under "".
    QJsonObject get_json(HttpExchange& http, const QString& path) const;
    // The translated texts in a list of objects, each under key; refuses anything else.
    QStringList texts_in(const QJsonValue& list, const QString& key) const;

    static QJsonObject json_object(const QByteArray& body);
    // The values under key of an array's objects.
    static QStringList strings(const QJsonValue& array, const QString& key);
    // The first of the candidates the service offers, in the service's own spelling.
    static QString offered_as(const QStringList& candidates, const QStringList& offered);
    // "pt" for "pt-br".
    static QString base_code(const Language& language);

    bool m_key_required = false;  // refused before any request when the key is missing

private:
    std::optional<QStringList> m_offered;
};
