// SPDX-License-Identifier: MIT
#pragma once

#include "translation_engine.h"

#include <QJsonObject>
#include <QUrl>
#include <optional>

// The services that speak JSON and find the source language themselves: LibreTranslate, DeepL
// and Google Cloud Translation (basic, v2). Each keeps the API key out of every URL.
class JsonEngine : public TranslationEngine {
public:
    JsonEngine(QUrl endpoint, QString api_key)
        : m_endpoint(std::move(endpoint)), m_api_key(std::move(api_key)) {}

    std::optional<QString> prepare(HttpExchange& http, const QString& text,
                                   const Language& target) override;
    qsizetype request_bytes(const QString& text) const override;
    void check(const HttpExchange::Reply& reply) const override;

protected:
    // The service's own name for the target, from the codes it offers; empty when it offers
    // none of them.
    virtual QString service_code(const Language& target, const QStringList& offered) const = 0;
    // The target codes the service offers, as it lists them.
    virtual QStringList offered_targets(HttpExchange& http) = 0;
    // The service's words for an error answer, or empty.
    virtual QString error_words(const QJsonObject& body) const = 0;
    // A description for an error answer this service gives a meaning of its own, or empty.
    virtual QString special_status(int /*status*/, const QJsonObject& /*body*/,
                                   const QString& /*words*/) const {
        return {};
    }

    HttpExchange::Request json_request(const QString& path, const QJsonObject& body) const;
    QJsonObject get_json(HttpExchange& http, const QString& path) const;
    QString host() const {
        return m_endpoint.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath);
    }
    static QStringList strings(const QJsonValue& array, const QString& key);
    // The translated texts in a list of objects, each under key; refuses anything else.
    QStringList texts_in(const QJsonValue& list, const QString& key) const;

    QUrl m_endpoint;
    QString m_api_key;
    // How the key travels: the header's name and what precedes the key; empty for the body.
    QByteArray m_key_header;
    QByteArray m_key_prefix;
    bool m_key_required = false;  // refused before any request when the key is missing

private:
    std::optional<QStringList> m_offered;
};

class LibreTranslateEngine final : public JsonEngine {
public:
    LibreTranslateEngine(QUrl endpoint, QString api_key);
    QString service() const override { return QStringLiteral("LibreTranslate at ") + host(); }
    Limits limits() const override { return {.max_piece_chars = m_char_limit}; }
    HttpExchange::Request request(const QString& target, const QStringList& texts) const override;
    QStringList translations(const QStringList& texts,
                             const HttpExchange::Reply& reply) const override;

protected:
    QString service_code(const Language& target, const QStringList& offered) const override;
    QStringList offered_targets(HttpExchange& http) override;
    QString error_words(const QJsonObject& body) const override;

private:
    qsizetype m_char_limit = 5000;
};

class DeepLEngine final : public JsonEngine {
public:
    DeepLEngine(QUrl endpoint, const QString& api_key);
    QString service() const override { return QStringLiteral("DeepL at ") + host(); }
    bool remote() const override { return true; }
    // At most 50 texts and 128 KiB a request.
    Limits limits() const override {
        return {.max_piece_chars = 5000,
                .max_texts_per_request = 50,
                .max_request_bytes = 128 * 1024 - 1024};
    }
    HttpExchange::Request request(const QString& target, const QStringList& texts) const override;
    QStringList translations(const QStringList& texts,
                             const HttpExchange::Reply& reply) const override;

protected:
    QString service_code(const Language& target, const QStringList& offered) const override;
    QStringList offered_targets(HttpExchange& http) override;
    QString error_words(const QJsonObject& body) const override;
    QString special_status(int status, const QJsonObject& body,
                           const QString& words) const override;
};

class GoogleEngine final : public JsonEngine {
public:
    GoogleEngine(QUrl endpoint, QString api_key);
    QString service() const override {
        return QStringLiteral("Google Cloud Translation at ") + host();
    }
    bool remote() const override { return true; }
    // At most 128 texts a request, and well under its 100 KB hard limit.
    Limits limits() const override {
        return {
            .max_piece_chars = 5000, .max_texts_per_request = 128, .max_request_bytes = 90 * 1024};
    }
    HttpExchange::Request request(const QString& target, const QStringList& texts) const override;
    QStringList translations(const QStringList& texts,
                             const HttpExchange::Reply& reply) const override;

protected:
    QString service_code(const Language& target, const QStringList& offered) const override;
    QStringList offered_targets(HttpExchange& http) override;
    QString error_words(const QJsonObject& body) const override;
    QString special_status(int status, const QJsonObject& body,
                           const QString& words) const override;
};
