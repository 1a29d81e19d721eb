// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/judging/pair.h"
#include "web/web_service.h"

#include <optional>
#include <vector>

// Apertium APY, a server of Apertium's language pairs. It needs a source language, so the
// service detects it and picks an installed pair into the target; text already in the target
// language is left as it is.
class ApertiumApyService final : public WebService {
public:
    // APY takes no API key.
    using WebService::WebService;

    QString name() const override;
    std::optional<QString> service_target(HttpExchange& http, const QString& text,
                                          const Language& target) override;
    // The server silently drops what lies past about 40 KB of one request; 5,000 characters
    // stay well clear of that whatever the script. It also feeds its pipeline PIPE_BUF (4,096)
    // bytes at a time, starting a formatter process pair for each round: a piece that fits in
    // one round costs it least.
    Limits limits() const override { return {.max_piece_chars = 5000, .max_piece_bytes = 4096}; }
    HttpExchange::Request translation_request(const QString& langpair,
                                              const QStringList& texts) const override;
    QStringList translations(const QStringList& texts,
                             const HttpExchange::Reply& reply) const override;

    // The pairs in the body of GET /listPairs; nullopt when it is not such a list.
    static std::optional<std::vector<apertium::Pair>> pairs_in(const QByteArray& body);

protected:
    QString error_words(const QByteArray& body) const override;
    QString special_status(int status, const QByteArray& body, const QString& words) const override;
    bool takes_api_key() const override { return false; }

private:
    const std::vector<apertium::Pair>& installed_pairs(HttpExchange& http);

    std::optional<std::vector<apertium::Pair>> m_pairs;
};
