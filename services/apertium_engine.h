// SPDX-License-Identifier: MIT
#pragma once

#include "apertium_protocol.h"
#include "translation_engine.h"

#include <QUrl>
#include <optional>
#include <vector>

// Apertium APY. It needs a source language, so the engine detects it and picks an installed
// pair into the target; text already in the target language is left as it is.
class ApertiumEngine final : public TranslationEngine {
public:
    explicit ApertiumEngine(QUrl endpoint) : m_endpoint(std::move(endpoint)) {}

    QString service() const override;
    std::optional<QString> prepare(HttpExchange& http, const QString& text,
                                   const Language& target) override;
    // The server silently drops what lies past about 40 KB of one request; 5,000 characters
    // stay well clear of that whatever the script. It also feeds its pipeline PIPE_BUF (4,096)
    // bytes at a time, starting a formatter process pair for each round: a piece that fits in
    // one round costs it least.
    Limits limits() const override { return {.max_piece_chars = 5000, .max_piece_bytes = 4096}; }
    HttpExchange::Request request(const QString& langpair, const QStringList& texts) const override;
    void check(const HttpExchange::Reply& reply) const override;
    QStringList translations(const QStringList& texts,
                             const HttpExchange::Reply& reply) const override;

private:
    const std::vector<apertium::Pair>& installed_pairs(HttpExchange& http);

    QUrl m_endpoint;
    std::optional<std::vector<apertium::Pair>> m_pairs;
};
