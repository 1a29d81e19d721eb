// SPDX-License-Identifier: MIT
#include "apertium_engine.h"

#include "language_detector.h"

using namespace Qt::StringLiterals;

namespace {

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

QString ApertiumEngine::apertium_code(const Language& language) {
    if (language.variant.isEmpty()) return language.iso639_3;
    // Regions are written in capitals ("por_BR"), named variants as they are ("cat_valencia").
    const QString variant =
        language.variant.size() == 2 ? language.variant.toUpper() : language.variant;
    return language.iso639_3 + u'_' + variant;
}

QString ApertiumEngine::service() const {
    return u"the translation service at %1"_s.arg(m_endpoint.toDisplayString(QUrl::RemoveUserInfo));
}

QString ApertiumEngine::display_name(const QString& apertium_code) const {
    const QString base = apertium_code.section(u'_', 0, 0);
    const Language* language = LanguageTable::standard().find_iso639_3(base);
    if (!language) return apertium_code;
    const QString name = capitalized(language->name);
    return base == apertium_code ? name : name + " ("_L1 + apertium_code + u')';
}

std::optional<QString> ApertiumEngine::prepare(HttpExchange& http, const QString& text,
                                               const Language& target) {
    require_web_address(m_endpoint);
    const QString apertium_target = apertium_code(target);
    QStringList sources;
    for (const apertium::Pair& pair : installed_pairs(http)) {
        if (pair.target == apertium_target) sources.append(pair.source);
    }
    QString detected_name;
    for (const QString& code : detect_languages(text)) {
        const Language* language = LanguageTable::standard().find(current_code(code));
        if (!language) continue;
        if (language->iso639_3 == target.iso639_3) return std::nullopt;  // already translated
        if (sources.contains(language->iso639_3))
            return language->iso639_3 + u'|' + apertium_target;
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
        u"%1, and %2 cannot translate it into %3. %4"_s.arg(what, service(), target_name, offer));
}

const std::vector<apertium::Pair>& ApertiumEngine::installed_pairs(HttpExchange& http) {
    if (m_pairs) return *m_pairs;
    const std::vector<HttpExchange::Reply> replies =
        http.send({{url_of(m_endpoint, u"/listPairs"_s)}},
                  [this](const HttpExchange::Reply& reply) { check(reply); });
    std::optional<std::vector<apertium::Pair>> pairs = apertium::parse_pairs(replies.front().body);
    if (!pairs) reject_answer();
    return m_pairs.emplace(std::move(*pairs));
}

HttpExchange::Request ApertiumEngine::request(const QString& langpair,
                                              const QStringList& texts) const {
    HttpExchange::Request request{url_of(m_endpoint, u"/translate"_s),
                                  apertium::translate_form(texts.front(), langpair)};
    // Room for a longer translation in escaped JSON, but not for a runaway answer.
    request.max_reply_bytes = 1024 * 1024 + 16 * request.body.size();
    // APY's worker processes (-j) share one listening socket and translate one request at a
    // time each; a kept-alive connection stays with the process that took it, and the client's
    // connections often land on the same one and queue there for the whole text. A connection
    // per request goes to whichever process is free to take it. On loopback or a LAN, which is
    // where APY runs, a connection costs far less than a translation.
    request.headers.emplace_back("Connection", "close");
    return request;
}

void ApertiumEngine::check(const HttpExchange::Reply& reply) const {
    if (reply.status == 200) return;
    QString reason = apertium::error_reason(reply.body);
    if (reason.isEmpty())
        reason = u"HTTP %1 %2"_s.arg(reply.status).arg(reply.reason_phrase).trimmed();
    const QString who = capitalized(service());
    if (reply.status == 429) {
        throw TranslationFailure(
            u"%1 is busy (%2); wait a while before trying again."_s.arg(who, reason));
    }
    if (reply.status >= 500) {
        throw TranslationFailure(u"%1 ran into a problem of its own: %2"_s.arg(who, reason));
    }
    throw TranslationFailure(u"%1 refused the request: %2"_s.arg(who, reason));
}

QStringList ApertiumEngine::translations(const HttpExchange::Reply& reply) const {
    std::optional<QString> translation = apertium::parse_translation(reply.body);
    if (!translation) reject_answer();
    return {std::move(*translation)};
}
