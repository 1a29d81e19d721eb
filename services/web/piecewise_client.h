// SPDX-License-Identifier: MIT
#pragma once

#include "translation_client.h"
#include "web/http_exchange.h"
#include "web/web_service.h"

#include <functional>
#include <memory>

// How PiecewiseClient cuts a text and talks to the service.
struct PiecewiseSettings {
    HttpExchange::Settings http;
    // At most this many characters a piece, whatever the service allows.
    qsizetype max_piece_chars = 5000;
    // A large text is taken apart and put back this many bytes of it at a time; the requests in
    // flight drain at each section's end, so sections are much larger than pieces.
    qsizetype section_bytes = 1024 * 1024;
};

// The translation client for every web service: cuts a text into pieces of whole lines, sends
// them in batches with a few requests in flight, and reassembles the translations with every
// piece's white space put back exactly, so the result has the input's lines, blank lines,
// indentation and final newline.
class PiecewiseClient final : public TranslationClient {
public:
    PiecewiseClient(std::unique_ptr<WebService> service, PiecewiseSettings settings);
    Q_DISABLE_COPY_MOVE(PiecewiseClient)

    QString translate(QString text, const QString& target_language) override;
    const LanguageTable& languages() const override { return LanguageTable::standard(); }

private:
    QString translate_text(QString text, const QString& target_language);
    // done hears the share of the section's characters done so far, from 0 to 1.
    QString translate_section(const QString& section, const QString& target,
                              const std::function<void(double)>& done);
    // on_answer hears how many characters of the texts each request carried, as it is answered.
    QStringList translate_texts(const QString& target, const QStringList& texts,
                                const std::function<void(qsizetype)>& on_answer = {});

    std::unique_ptr<WebService> m_service;
    PiecewiseSettings m_settings;
    HttpExchange m_http;
};
