// SPDX-License-Identifier: MIT
#include "service_client.h"

#include "text_layout.h"

#include <QStringDecoder>
#include <algorithm>

using namespace Qt::StringLiterals;

// Carries a text through the engine it owns and back: the target is resolved, the text is cut into
// sections, sections into pieces and pieces into batches, and the answers are fitted into the
// section's layout again. Failures travel as TranslationFailure, and translate() masks the API key
// in them on the way out. The HTTP exchange takes its service name and remote flag from the engine
// and the rest from the settings, so both must stay declared before it in the class.
ServiceClient::ServiceClient(std::unique_ptr<TranslationEngine> engine, ServiceSettings settings)
    : m_engine(std::move(engine)), m_settings(std::move(settings)), m_http([this] {
          HttpExchange::Settings http = m_settings.http;
          http.service = m_engine->service();
          http.remote = m_engine->remote();
          return http;
      }()) {}

QString ServiceClient::translate(QString text, const QString& target_language) {
    try {
        return translate_text(std::move(text), target_language);
    } catch (const TranslationFailure& failure) {
        // The test for an empty key must come first: an empty string is found in every
        // description, and replacing it would scatter the mask between the characters.
        if (m_settings.api_key.isEmpty() || !failure.description().contains(m_settings.api_key))
            throw;
        throw TranslationFailure(
            QString(failure.description()).replace(m_settings.api_key, u"[API key]"_s));
    }
}

QString ServiceClient::translate_text(QString text, const QString& target_language) {
    const Language* target = languages().find(target_language);
    if (!target) {
        throw TranslationFailure(
            u"“%1” is not a language this program knows."_s.arg(target_language));
    }
    // Blank text and text without a single letter read the same in every language.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); })) return text;
    // No service target means there is nothing to translate, so the text goes back unchanged and
    // no section is sent.
    const std::optional<QString> service_target = m_engine->prepare(m_http, text, *target);
    if (!service_target) return text;

    // Kept as UTF-8, the text costs half as much memory while its translation grows, and it is
    // taken apart a section at a time: line breaks are where any layout cuts anyway.
    const QByteArray utf8 = std::exchange(text, QString()).toUtf8();
    // QString::fromUtf8 would drop a byte-order mark that starts a section.
    QStringDecoder to_utf16(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString translation;
    translation.reserve(utf8.size());
    for (qsizetype start = 0; start < utf8.size();) {
        // The search starts at the last byte of a full section, so a section runs on to the end of
        // its line: with section_bytes 10, start 0 and the next line break at byte 14, end becomes
        // 15. A cut right after a line break cannot split a UTF-8 sequence. With no line break
        // left, the rest of the text is the last section.
        qsizetype end =
            utf8.indexOf('\n', std::min(start + m_settings.section_bytes, utf8.size()) - 1);
        end = end < 0 ? utf8.size() : end + 1;
        translation +=
            translate_section(to_utf16.decode(utf8.sliced(start, end - start)), *service_target);
        start = end;
    }
    return translation;
}

QString ServiceClient::translate_section(const QString& section, const QString& target) {
    const TranslationEngine::Limits limits = m_engine->limits();
    // The stricter of the two limits wins, but a piece is always allowed at least one character.
    const qsizetype max_piece_chars =
        std::max<qsizetype>(1, std::min(m_settings.max_piece_chars, limits.max_piece_chars));
    const TextLayout layout(section, max_piece_chars, limits.max_piece_bytes);
    const std::vector<qsizetype>& sizes = layout.piece_sizes();
    const QStringList translated = translate_texts(target, layout.piece_texts());
    QStringList cores;
    cores.reserve(layout.core_count());
    std::vector<qsizetype> lines_moved;  // cores whose piece came back with other lines
    for (size_t piece = 0; piece < sizes.size(); ++piece) {
        const QStringList lines = translated[static_cast<qsizetype>(piece)].split(u'\n');
        // Lines are matched to cores by position, which works only if as many come back as were
        // sent. When 3 lines return as 2, no line can be placed for certain, so 3 empty cores hold
        // the places and their indexes are kept for a second try.
        if (lines.size() == sizes[piece]) {
            cores += lines;
            continue;
        }
        for (qsizetype i = 0; i < sizes[piece]; ++i) {
            lines_moved.push_back(cores.size());
            cores.append(QString());
        }
    }
    if (!lines_moved.empty()) {
        // Sent one line at a time, a line cannot lose its place.
        QStringList texts;
        for (qsizetype index : lines_moved) texts.append(layout.core(index).toString());
        const QStringList results = translate_texts(target, texts);
        for (size_t i = 0; i < lines_moved.size(); ++i) {
            // A line break inside a single line's translation would add a line to the result, so
            // it becomes a space.
            cores[lines_moved[i]] =
                QString(results[static_cast<qsizetype>(i)]).replace(u'\n', u' ');
        }
    }
    return layout.assemble(cores);
}

// Sends the texts in as few requests as the service's limits allow; one translation per text.
QStringList ServiceClient::translate_texts(const QString& target, const QStringList& texts) {
    const TranslationEngine::Limits limits = m_engine->limits();
    std::vector<HttpExchange::Request> requests;
    std::vector<QStringList> batches;
    QStringList batch;
    qsizetype batch_bytes = 0;
    const auto close_batch = [&] {
        if (batch.isEmpty()) return;
        requests.push_back(m_engine->request(target, batch));
        batches.push_back(std::exchange(batch, QStringList()));
        batch_bytes = 0;
    };
    for (const QString& text : texts) {
        const qsizetype bytes = limits.max_request_bytes > 0 ? m_engine->request_bytes(text) : 0;
        // The batch is closed before the text that would overflow it is added. With a limit of 50
        // texts, 120 small ones go out as 50, 50 and 20. A text over the byte limit by itself
        // still goes, alone in its request. A byte limit of 0 switches that test off.
        if (batch.size() >= std::max(1, limits.max_texts_per_request) ||
            (limits.max_request_bytes > 0 && batch_bytes + bytes > limits.max_request_bytes)) {
            close_batch();
        }
        batch.append(text);
        batch_bytes += bytes;
    }
    close_batch();

    // Replies are paired with batches by index below, which relies on their coming back in the
    // order of the requests.
    const std::vector<HttpExchange::Reply> replies =
        m_http.send(requests, [this](const HttpExchange::Reply& reply) { m_engine->check(reply); });
    QStringList translations;
    translations.reserve(texts.size());
    for (size_t i = 0; i < replies.size(); ++i) {
        const QStringList answered = m_engine->translations(batches[i], replies[i]);
        // Callers match translations to texts by position, so one missing or extra answer would
        // shift all that follow onto the wrong text.
        if (answered.size() != batches[i].size()) {
            throw TranslationFailure(u"%1 answered %2 texts with %3 translations."_s.arg(
                capitalized(m_engine->service()), QString::number(batches[i].size()),
                QString::number(answered.size())));
        }
        translations += answered;
    }
    return translations;
}
