// SPDX-License-Identifier: MIT
#pragma once

#include "apertium_protocol.h"
#include "http_exchange.h"
#include "translation_client.h"

#include <QUrl>
#include <chrono>
#include <optional>
#include <vector>

struct ApertiumSettings {
    QUrl endpoint{QStringLiteral("http://127.0.0.1:2737")};
    // How long a request may go without any data moving, and how long it may take in all.
    std::chrono::milliseconds idle_timeout{std::chrono::seconds(60)};
    std::chrono::milliseconds total_timeout{std::chrono::minutes(10)};
    int max_in_flight = 2;
    // The server silently drops what lies past about 40 KB of one request; 5,000 characters
    // stay well clear of that whatever the script.
    qsizetype max_piece_chars = 5000;
    // A large text is taken apart and put back this many bytes of it at a time; the requests
    // in flight drain at each section's end, so sections are much larger than pieces.
    qsizetype section_bytes = 1024 * 1024;
};

// Translates through an Apertium APY server. APY needs a source language, so the client
// detects it and picks an installed pair into the target.
class ApertiumClient final : public TranslationClient {
public:
    explicit ApertiumClient(ApertiumSettings settings);
    ~ApertiumClient() override;
    Q_DISABLE_COPY_MOVE(ApertiumClient)

    QString translate(QString text, const QString& target_language) override;
    const LanguageTable& languages() const override { return LanguageTable::standard(); }

    // The language code APY uses for a row of the table ("eng", "por_BR", "cat_valencia").
    static QString apertium_code(const Language& language);

private:
    QString translate_section(const QString& section, const QString& langpair);
    const std::vector<apertium::Pair>& installed_pairs();
    std::optional<QString> choose_source(const QString& text, const Language& target,
                                         const QString& apertium_target);
    QStringList post_translations(const QString& langpair, const QStringList& texts);
    std::vector<HttpExchange::Reply> exchange(std::vector<HttpExchange::Request> requests);
    QUrl url_of(const QString& path) const;
    QString endpoint_text() const;
    QString display_name(const QString& apertium_code) const;
    [[noreturn]] void throw_not_apertium() const;

    ApertiumSettings m_settings;
    HttpExchange m_http;
    std::optional<std::vector<apertium::Pair>> m_pairs;
};
