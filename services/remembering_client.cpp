// SPDX-License-Identifier: MIT
#include "remembering_client.h"

#include <QCryptographicHash>

namespace {

// What a remembered translation takes besides its bytes: its key, the cache's node, the array's
// header.
constexpr qsizetype bytes_per_entry = 128;

}  // namespace

RememberingClient::RememberingClient(std::unique_ptr<TranslationClient> client, QByteArray service,
                                     qsizetype max_bytes)
    : m_client(std::move(client)), m_service(std::move(service)), m_remembered(max_bytes) {
    m_client->report_progress_to(
        [this](qint64 done, qint64 total) { report_progress(done, total); });
    m_client->report_download_to(
        [this](qint64 done, qint64 total) { report_download(done, total); });
}

std::optional<QByteArray> RememberingClient::key_of(QByteArrayView utf8,
                                                    const QString& target_language) const {
    // "es" and "spanish" are the same target, so one key serves both.
    const Language* target = languages().find(target_language);
    if (!target) return std::nullopt;
    // A digest in place of the text: the key costs 32 bytes however long the text is, and two
    // texts that differ anywhere get different keys.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(m_service);
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(target->code.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(utf8);
    return hash.result();
}

QString RememberingClient::translate(QString text, const QString& target_language) {
    return translate_by_utf8(std::move(text), target_language);
}

QByteArray RememberingClient::translate_utf8(QByteArray text, const QString& target_language) {
    const std::optional<QByteArray> key = key_of(text, target_language);
    if (!key) return m_client->translate_utf8(std::move(text), target_language);
    if (const QByteArray* remembered = m_remembered.object(*key)) return *remembered;
    QByteArray translation = m_client->translate_utf8(std::move(text), target_language);
    m_remembered.insert(*key, new QByteArray(translation), translation.size() + bytes_per_entry);
    return translation;
}

void RememberingClient::translate_ahead(const QString& text, const QString& target_language) {
    const std::optional<QByteArray> key = key_of(text.toUtf8(), target_language);
    if (key && m_remembered.contains(*key)) return;
    m_client->translate_ahead(text, target_language);
}

void RememberingClient::forget_ahead() {
    m_client->forget_ahead();
}
