// SPDX-License-Identifier: MIT
#pragma once

#include "http_exchange.h"
#include "language_table.h"

#include <QString>
#include <QStringList>
#include <optional>

// What one translation service's protocol needs; ServiceClient does the rest (pieces, batches,
// layout, retries) the same way for every service.
class TranslationEngine {
public:
    struct Limits {
        qsizetype max_piece_chars = 5000;
        qsizetype max_piece_bytes = 0;  // in UTF-8; 0: no limit beyond the characters'
        int max_texts_per_request = 1;
        qsizetype max_request_bytes = 0;  // 0: no limit beyond the pieces'
    };

    virtual ~TranslationEngine() = default;

    // How messages name the service: "DeepL at https://…".
    virtual QString service() const = 0;
    // A cloud service rather than one the user runs, on this machine or a server of their own.
    virtual bool remote() const { return false; }

    // Gets ready to translate text into target, asking the service what it must know first
    // (once per client where it can). Returns how the target is to be sent, or nullopt when the
    // text needs no translation. Throws TranslationFailure, e.g. for a target it does not offer.
    virtual std::optional<QString> prepare(HttpExchange& http, const QString& text,
                                           const Language& target) = 0;

    // Valid after prepare().
    virtual Limits limits() const = 0;

    // The bytes a text adds to a request, to keep batches within max_request_bytes.
    virtual qsizetype request_bytes(const QString& text) const { return text.toUtf8().size(); }

    virtual HttpExchange::Request request(const QString& target,
                                          const QStringList& texts) const = 0;

    // Throws TranslationFailure with the service's own words for an answer that is an error.
    virtual void check(const HttpExchange::Reply& reply) const = 0;

    // The translations in an accepted answer to request(target, texts), one per text; throws
    // TranslationFailure when the answer is not what the protocol promises.
    virtual QStringList translations(const QStringList& texts,
                                     const HttpExchange::Reply& reply) const = 0;

protected:
    // The endpoint with path appended to its own.
    static QUrl url_of(const QUrl& endpoint, const QString& path);
    // Throws unless the endpoint is an http or https address.
    static void require_web_address(const QUrl& endpoint);
    // "The text is not in the form the service sends", for answers outside the protocol.
    [[noreturn]] void reject_answer() const;
};
