// SPDX-License-Identifier: MIT
#pragma once

#include "http_exchange.h"
#include "translation_client.h"
#include "translation_engine.h"

#include <memory>

struct ServiceSettings {
    HttpExchange::Settings http;
    // At most this many characters a piece, whatever the service allows.
    qsizetype max_piece_chars = 5000;
    // A large text is taken apart and put back this many bytes of it at a time; the requests in
    // flight drain at each section's end, so sections are much larger than pieces.
    qsizetype section_bytes = 1024 * 1024;
    // Never shown: descriptions are cleaned of it, whatever a service echoes.
    QString api_key;
};

// A translation client for any service an engine speaks. Cuts a text into pieces of whole lines,
// sends them in batches with a few requests in flight, and puts every piece's white space back
// exactly, so the result has the input's lines, blank lines, indentation and final newline.
class ServiceClient final : public TranslationClient {
public:
    ServiceClient(std::unique_ptr<TranslationEngine> engine, ServiceSettings settings);
    Q_DISABLE_COPY_MOVE(ServiceClient)

    QString translate(QString text, const QString& target_language) override;
    const LanguageTable& languages() const override { return LanguageTable::standard(); }

private:
    QString translate_text(QString text, const QString& target_language);
    QString translate_section(const QString& section, const QString& target);
    QStringList translate_texts(const QString& target, const QStringList& texts);

    std::unique_ptr<TranslationEngine> m_engine;
    ServiceSettings m_settings;
    HttpExchange m_http;
};
