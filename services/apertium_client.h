// SPDX-License-Identifier: MIT
#pragma once

#include "translation_client.h"

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

struct ApertiumSettings {
    QUrl endpoint{QStringLiteral("http://127.0.0.1:2737")};
    // How long a request may go without any data moving before it is given up.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    int max_in_flight = 2;
    // The server silently drops what lies past about 40 KB of one request; 5,000 characters
    // stay well clear of that whatever the script.
    qsizetype max_piece_chars = 5000;
};

// Translates through an Apertium APY server. APY needs a source language, so the client
// detects it and picks an installed pair into the target.
class ApertiumClient final : public TranslationClient {
public:
    explicit ApertiumClient(ApertiumSettings settings);
    ~ApertiumClient() override;
    Q_DISABLE_COPY_MOVE(ApertiumClient)

    QString translate(const QString& text, const QString& target_language) override;
    const LanguageTable& languages() const override { return LanguageTable::standard(); }

    // The language code APY uses for a row of the table ("eng", "por_BR", "cat_valencia").
    static QString apertium_code(const Language& language);

private:
    struct Pair {
        QString source;
        QString target;
    };
    struct Request {
        QString path;
        QByteArray form;  // POSTed when not empty
    };

    const std::vector<Pair>& installed_pairs();
    std::optional<QString> choose_source(const QString& text, const Language& target,
                                         const QString& apertium_target);
    QStringList post_translations(const QString& langpair, const QStringList& texts);
    std::vector<QByteArray> exchange(const std::vector<Request>& requests);
    QString endpoint_text() const;
    QString display_name(const QString& apertium_code) const;

    ApertiumSettings m_settings;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<std::vector<Pair>> m_pairs;
};
