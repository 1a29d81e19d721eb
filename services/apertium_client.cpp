// SPDX-License-Identifier: MIT
#include "apertium_client.h"

#include "language_detector.h"
#include "text_layout.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QJsonObject json_object(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

// CLD2 still uses a few withdrawn ISO 639-1 codes.
QString current_code(const QString& code) {
    if (code == "iw"_L1) return u"he"_s;
    if (code == "jw"_L1) return u"jv"_s;
    if (code == "in"_L1) return u"id"_s;
    return code;
}

QString joined_names(QStringList names) {
    names.sort(Qt::CaseInsensitive);
    if (names.size() <= 1) return names.join(QString());
    const QString last = names.takeLast();
    return names.join(", "_L1) + " and "_L1 + last;
}

}  // namespace

ApertiumClient::ApertiumClient(ApertiumSettings settings)
    : m_settings(std::move(settings)), m_network(std::make_unique<QNetworkAccessManager>()) {}

ApertiumClient::~ApertiumClient() = default;

QString ApertiumClient::apertium_code(const Language& language) {
    if (language.variant.isEmpty()) return language.iso639_3;
    // Regions are written in capitals ("por_BR"), named variants as they are ("cat_valencia").
    const QString variant =
        language.variant.size() == 2 ? language.variant.toUpper() : language.variant;
    return language.iso639_3 + u'_' + variant;
}

QString ApertiumClient::endpoint_text() const {
    return m_settings.endpoint.toDisplayString(QUrl::RemoveUserInfo);
}

QString ApertiumClient::display_name(const QString& apertium_code) const {
    const QString base = apertium_code.section(u'_', 0, 0);
    const Language* language = languages().find_iso639_3(base);
    if (!language) return apertium_code;
    QString name = language->name;
    name[0] = name[0].toUpper();
    return base == apertium_code ? name : name + " ("_L1 + apertium_code + u')';
}

QString ApertiumClient::translate(const QString& text, const QString& target_language) {
    const Language* target = languages().find(target_language);
    if (!target) {
        throw TranslationFailure(
            u"“%1” is not a language this program knows."_s.arg(target_language));
    }
    const QUrl& endpoint = m_settings.endpoint;
    if (!endpoint.isValid() ||
        (endpoint.scheme() != "http"_L1 && endpoint.scheme() != "https"_L1)) {
        throw TranslationFailure(
            u"The translation service address “%1” is not an http or https address. "
            "Set FILE_TRANSLATOR_URL to the address of an Apertium APY server."_s.arg(
                endpoint_text()));
    }

    // Blank text and text without a single letter read the same in every language.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); })) return text;

    const QString apertium_target = apertium_code(*target);
    const std::optional<QString> source = choose_source(text, *target, apertium_target);
    if (!source) return text;
    const QString langpair = *source + u'|' + apertium_target;

    const TextLayout layout(text, m_settings.max_piece_chars);
    const std::vector<qsizetype>& sizes = layout.piece_sizes();
    const QStringList translated = post_translations(langpair, layout.piece_texts());
    QStringList cores;
    cores.reserve(layout.core_count());
    std::vector<qsizetype> lines_moved;  // cores whose piece came back with other lines
    for (size_t piece = 0; piece < sizes.size(); ++piece) {
        const QStringList lines = translated[static_cast<qsizetype>(piece)].split(u'\n');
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
        const QStringList results = post_translations(langpair, texts);
        for (size_t i = 0; i < lines_moved.size(); ++i) {
            cores[lines_moved[i]] =
                QString(results[static_cast<qsizetype>(i)]).replace(u'\n', u' ');
        }
    }
    return layout.assemble(cores);
}

std::optional<QString> ApertiumClient::choose_source(const QString& text, const Language& target,
                                                     const QString& apertium_target) {
    QStringList sources;
    for (const Pair& pair : installed_pairs()) {
        if (pair.target == apertium_target) sources.append(pair.source);
    }
    QString detected_name;
    for (const QString& code : detect_languages(text)) {
        const Language* language = languages().find(current_code(code));
        if (!language) continue;
        if (language->iso639_3 == target.iso639_3) return std::nullopt;  // already translated
        if (sources.contains(language->iso639_3)) return language->iso639_3;
        if (detected_name.isEmpty()) detected_name = display_name(language->iso639_3);
    }

    const QString target_name = display_name(apertium_target);
    const QString what = detected_name.isEmpty() ? u"The language of the text could not be told"_s
                                                 : u"The text looks like %1"_s.arg(detected_name);
    QStringList source_names;
    for (const QString& source : std::as_const(sources)) source_names.append(display_name(source));
    const QString offer =
        source_names.isEmpty()
            ? u"It has no language pair into %1."_s.arg(target_name)
            : u"It translates into %1 only from %2."_s.arg(target_name, joined_names(source_names));
    throw TranslationFailure(
        u"%1, and the translation service at %2 cannot translate it into %3. %4"_s.arg(
            what, endpoint_text(), target_name, offer));
}

const std::vector<ApertiumClient::Pair>& ApertiumClient::installed_pairs() {
    if (m_pairs) return *m_pairs;
    const QByteArray body = exchange({{u"/listPairs"_s, {}}}).front();
    const QJsonValue data = json_object(body).value("responseData"_L1);
    if (!data.isArray()) {
        throw TranslationFailure(
            u"The server at %1 did not list its language pairs as Apertium APY does. "
            "Check that FILE_TRANSLATOR_URL names an Apertium APY server."_s.arg(endpoint_text()));
    }
    std::vector<Pair> pairs;
    for (const QJsonValue& entry : data.toArray()) {
        const QJsonObject pair = entry.toObject();
        pairs.push_back({pair.value("sourceLanguage"_L1).toString(),
                         pair.value("targetLanguage"_L1).toString()});
    }
    return m_pairs.emplace(std::move(pairs));
}

QStringList ApertiumClient::post_translations(const QString& langpair, const QStringList& texts) {
    std::vector<Request> requests;
    requests.reserve(static_cast<size_t>(texts.size()));
    const QByteArray fixed = "&langpair=" + QUrl::toPercentEncoding(langpair) + "&markUnknown=no";
    for (const QString& text : texts) {
        requests.push_back({u"/translate"_s, "q=" + QUrl::toPercentEncoding(text) + fixed});
    }
    QStringList translations;
    translations.reserve(texts.size());
    for (const QByteArray& body : exchange(requests)) {
        const QJsonValue translated =
            json_object(body).value("responseData"_L1).toObject().value("translatedText"_L1);
        if (!translated.isString()) {
            throw TranslationFailure(
                u"The server at %1 answered with something that is not an Apertium translation. "
                "Check that FILE_TRANSLATOR_URL names an Apertium APY server."_s.arg(
                    endpoint_text()));
        }
        translations.append(translated.toString());
    }
    return translations;
}

// Sends the requests with at most max_in_flight of them open at once, and returns the answers'
// bodies in request order. The first failure ends the exchange and is thrown.
std::vector<QByteArray> ApertiumClient::exchange(const std::vector<Request>& requests) {
    std::vector<QByteArray> bodies(requests.size());
    std::optional<TranslationFailure> failure;
    std::vector<QPointer<QNetworkReply>> open;
    size_t next = 0;
    size_t finished = 0;
    QEventLoop loop;

    const auto describe = [this](QNetworkReply& reply) -> std::optional<TranslationFailure> {
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (reply.error() == QNetworkReply::NoError && status.toInt() == 200) return std::nullopt;
        if (!status.isValid()) {
            if (reply.error() == QNetworkReply::OperationCanceledError ||
                reply.error() == QNetworkReply::TimeoutError) {
                return TranslationFailure(
                    u"The translation service at %1 did not answer within %2 seconds."_s.arg(
                        endpoint_text(),
                        QString::number(
                            std::chrono::duration_cast<std::chrono::seconds>(m_settings.timeout)
                                .count())));
            }
            return TranslationFailure(
                u"Could not reach the translation service at %1: %2. Start Apertium APY there, "
                "or set FILE_TRANSLATOR_URL to the address of a running one."_s.arg(
                    endpoint_text(), reply.errorString()));
        }
        const QJsonObject error = json_object(reply.readAll());
        QString reason = error.value("explanation"_L1).toString();
        if (reason.isEmpty()) reason = error.value("message"_L1).toString();
        if (reason.isEmpty()) {
            reason = u"HTTP %1 %2"_s.arg(
                status.toString(),
                reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        }
        return TranslationFailure(u"The translation service at %1 refused the request: %2"_s.arg(
            endpoint_text(), reason));
    };

    std::function<void()> send_more;
    send_more = [&] {
        while (!failure && next < requests.size() &&
               std::ssize(open) < std::max(1, m_settings.max_in_flight)) {
            const Request& request = requests[next];
            QUrl url = m_settings.endpoint;
            QString path = url.path();
            while (path.endsWith(u'/')) path.chop(1);
            url.setPath(path + request.path);
            QNetworkRequest http(url);
            http.setTransferTimeout(static_cast<int>(m_settings.timeout.count()));
            QNetworkReply* reply;
            if (request.form.isEmpty()) {
                reply = m_network->get(http);
            } else {
                http.setHeader(QNetworkRequest::ContentTypeHeader,
                               "application/x-www-form-urlencoded"_ba);
                reply = m_network->post(http, request.form);
            }
            open.emplace_back(reply);
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply, index = next] {
                std::erase(open, reply);
                reply->deleteLater();
                if (!failure) {
                    failure = describe(*reply);
                    if (failure) {
                        // Nothing after a failure is of use: stop the rest.
                        for (const QPointer<QNetworkReply>& other : std::vector(open)) {
                            if (other) other->abort();
                        }
                    } else {
                        bodies[index] = reply->readAll();
                        ++finished;
                    }
                }
                send_more();
            });
            ++next;
        }
        if (open.empty() && (failure || finished == requests.size())) loop.quit();
    };

    send_more();
    if (!open.empty()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!open.empty()) {
        // The event loop was told to end, the application is quitting.
        for (const QPointer<QNetworkReply>& reply : std::vector(open)) {
            if (reply) reply->abort();
        }
        throw TranslationFailure(u"The translation was interrupted."_s);
    }
    if (failure) throw *failure;
    return bodies;
}
