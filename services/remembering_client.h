// SPDX-License-Identifier: MIT
#pragma once

#include "translation_client.h"

#include <QByteArray>
#include <QCache>
#include <memory>
#include <optional>

// A client that remembers the translations another one gives, for as long as it lives (the
// program's life: nothing is written to disk). A text asked for again into the same target goes
// to no service: an unchanged batch translated twice costs only reading and writing its files,
// and after a batch that stopped partway only the files not yet translated are asked for. Only
// whole translations are remembered, never failures. Memory is bounded: past max_bytes, the
// translations used longest ago are forgotten first.
class RememberingClient final : public TranslationClient {
public:
    // 64 MiB holds about 64 million bytes of translations in UTF-8, a batch of several hundred
    // ordinary files or a 2 MB file many times over, and is a third of what one of Apertium's
    // pipelines takes (about 200 MB for English-Spanish); a translation larger than the whole
    // is not kept.
    static constexpr qsizetype default_max_bytes = 64 * 1024 * 1024;

    // service: what decides the answers of client (service_identity()), part of every key, so
    // that translations from other settings are never taken for this client's.
    RememberingClient(std::unique_ptr<TranslationClient> client, QByteArray service,
                      qsizetype max_bytes = default_max_bytes);
    Q_DISABLE_COPY_MOVE(RememberingClient)

    QString translate(QString text, const QString& target_language) override;
    QByteArray translate_utf8(QByteArray text, const QString& target_language) override;
    // Only texts not remembered are passed on.
    void translate_ahead(const QString& text, const QString& target_language) override;
    void forget_ahead() override;
    const LanguageTable& languages() const override { return m_client->languages(); }

    // How much of max_bytes the remembered translations take.
    qsizetype remembered_bytes() const { return m_remembered.totalCost(); }

private:
    // The key of a text into a target, or nothing for a target that is no language (which the
    // client itself turns down).
    std::optional<QByteArray> key_of(QByteArrayView utf8, const QString& target_language) const;

    std::unique_ptr<TranslationClient> m_client;
    QByteArray m_service;
    // In UTF-8, as texts travel; by key, at a cost of their bytes in memory.
    QCache<QByteArray, QByteArray> m_remembered;
};
