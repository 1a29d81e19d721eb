// SPDX-License-Identifier: MIT
#include "web/piecewise_client.h"

#include "plain_text.h"
#include "web/text_layout.h"
#include "words.h"

#include <algorithm>

using namespace Qt::StringLiterals;

PiecewiseClient::PiecewiseClient(std::unique_ptr<WebService> service, PiecewiseSettings settings)
    : m_service(std::move(service)), m_settings(std::move(settings)), m_http([this] {
          HttpExchange::Settings http = m_settings.http;
          http.service = m_service->name();
          http.remote = m_service->remote();
          return http;
      }()) {}

QString PiecewiseClient::translate(QString text, const QString& target_language) {
    try {
        return translate_text(std::move(text), target_language);
    } catch (const TranslationFailure& failure) {
        const QString& key = m_service->api_key();
        if (key.isEmpty() || !failure.description().contains(key)) throw;
        throw TranslationFailure(QString(failure.description()).replace(key, u"[API key]"_s));
    }
}

QString PiecewiseClient::translate_text(QString text, const QString& target_language) {
    const Language& target = target_in(languages(), target_language);
    if (!words::any_in(text)) return text;
    const std::optional<QString> service_target = m_service->service_target(m_http, text, target);
    if (!service_target) return text;

    // Kept as UTF-8, the text costs half as much memory while its translation grows, and it is
    // taken apart a section at a time, also when it has no line feed at all.
    const QByteArray utf8 = std::exchange(text, QString()).toUtf8();
    QString translation;
    translation.reserve(utf8.size());
    const qint64 total = utf8.size();
    report_progress(0, total);
    for (qsizetype start = 0; start < utf8.size();) {
        const qsizetype end = TextLayout::section_end(utf8, start, m_settings.section_bytes);
        const auto section_done = [&](double share) {
            report_progress(start + qRound64(share * static_cast<double>(end - start)), total);
        };
        translation += translate_section(
            decode_utf8_strictly(utf8.sliced(start, end - start)).value_or(QString()),
            *service_target, section_done);
        start = end;
        report_progress(start, total);
    }
    return translation;
}

QString PiecewiseClient::translate_section(const QString& section, const QString& target,
                                           const std::function<void(double)>& done) {
    const WebService::Limits limits = m_service->limits();
    const qsizetype max_piece_chars =
        std::max<qsizetype>(1, std::min(m_settings.max_piece_chars, limits.max_piece_chars));
    const TextLayout layout(section, max_piece_chars, limits.max_piece_bytes);
    QStringList cores(layout.core_count());

    // Consecutive cores sent as one text, at first the layout's pieces. One that comes back with
    // other lines is asked for again in halves, and a half that does too in halves of its own:
    // the service is not asked for the whole piece again, and most lines keep the neighbours
    // their sentences run on into. Sent alone, a line cannot lose its place.
    struct Run {
        qsizetype first;
        qsizetype size;
    };
    std::vector<Run> runs;
    qsizetype next = 0;
    for (const qsizetype size : layout.piece_sizes()) {
        runs.push_back({next, size});
        next += size;
    }
    // The pieces count as done as their answers come in; the few asked for again in halves
    // take no more of the bar.
    bool first_round = true;
    qsizetype answered_chars = 0;
    const auto answered = [&](qsizetype chars) {
        answered_chars += chars;
        done(std::min(1.0, static_cast<double>(answered_chars) /
                               static_cast<double>(std::max<qsizetype>(1, section.size()))));
    };
    while (!runs.empty()) {
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(runs.size()));
        for (const Run& run : runs) {
            QString text;
            for (qsizetype i = run.first; i < run.first + run.size; ++i) {
                if (i > run.first) text += u'\n';
                text += layout.core(i);
            }
            texts.append(text);
        }
        QStringList translated = translate_texts(
            target, texts,
            std::exchange(first_round, false) ? std::function<void(qsizetype)>(answered) : nullptr);
        texts.clear();
        std::vector<Run> again;
        for (size_t i = 0; i < runs.size(); ++i) {
            const Run& run = runs[i];
            QString& translation = translated[static_cast<qsizetype>(i)];
            const QStringList lines = translation.split(u'\n');
            if (lines.size() == run.size) {
                std::copy(lines.begin(), lines.end(), cores.begin() + run.first);
            } else if (run.size == 1) {
                cores[run.first] = translation.replace(u'\n', u' ');
            } else {
                again.push_back({run.first, run.size / 2});
                again.push_back({run.first + run.size / 2, run.size - run.size / 2});
            }
        }
        runs = std::move(again);
    }
    return layout.assemble(cores);
}

// Sends the texts in as few requests as the service's limits allow; one translation per text.
QStringList PiecewiseClient::translate_texts(const QString& target, const QStringList& texts,
                                             const std::function<void(qsizetype)>& on_answer) {
    const WebService::Limits limits = m_service->limits();
    std::vector<HttpExchange::Request> requests;
    std::vector<QStringList> batches;
    std::vector<qsizetype> batch_chars;
    QStringList batch;
    qsizetype batch_bytes = 0;
    qsizetype chars = 0;
    const auto close_batch = [&] {
        if (batch.isEmpty()) return;
        requests.push_back(m_service->translation_request(target, batch));
        batches.push_back(std::exchange(batch, QStringList()));
        batch_chars.push_back(std::exchange(chars, 0));
        batch_bytes = 0;
    };
    for (const QString& text : texts) {
        const qsizetype bytes = limits.max_request_bytes > 0 ? m_service->request_bytes(text) : 0;
        if (batch.size() >= std::max(1, limits.max_texts_per_request) ||
            (limits.max_request_bytes > 0 && batch_bytes + bytes > limits.max_request_bytes)) {
            close_batch();
        }
        batch.append(text);
        batch_bytes += bytes;
        chars += text.size();
    }
    close_batch();

    const std::vector<HttpExchange::Reply> replies = m_http.send(
        requests, [this](const HttpExchange::Reply& reply) { m_service->throw_if_error(reply); },
        [&](size_t request) {
            if (on_answer) on_answer(batch_chars[request]);
        });
    QStringList translations;
    translations.reserve(texts.size());
    for (size_t i = 0; i < replies.size(); ++i) {
        const QStringList answered = m_service->translations(batches[i], replies[i]);
        if (answered.size() != batches[i].size()) {
            throw TranslationFailure(u"%1 answered %2 texts with %3 translations."_s.arg(
                capitalized(m_service->name()), QString::number(batches[i].size()),
                QString::number(answered.size())));
        }
        translations += answered;
    }
    return translations;
}
