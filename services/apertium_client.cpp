// SPDX-License-Identifier: MIT
#include "apertium_client.h"

#include "language_detector.h"
#include "text_layout.h"

#include <QNetworkRequest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// CLD2 still uses a few withdrawn ISO 639-1 codes.
QString current_code(const QString& code) {
    if (code == "iw"_L1) return u"he"_s;
    if (code == "jw"_L1) return u"jv"_s;
    if (code == "in"_L1) return u"id"_s;
    return code;
}

// The list is taken by value, so sorting it leaves the caller's order alone. "Spanish", "catalan"
// and "French" become "catalan, French and Spanish"; one name stands by itself, and an empty list
// gives an empty string.
QString joined_names(QStringList names) {
    names.sort(Qt::CaseInsensitive);
    if (names.size() <= 1) return names.join(QString());
    const QString last = names.takeLast();
    return names.join(", "_L1) + " and "_L1 + last;
}

}  // namespace

// m_settings has to stay declared before m_http: members are initialised in declaration order, and
// the arguments for m_http, endpoint_text() among them, read m_settings.
ApertiumClient::ApertiumClient(ApertiumSettings settings)
    : m_settings(std::move(settings)),
      m_http({u"the translation service at %1"_s.arg(endpoint_text()), m_settings.idle_timeout,
              m_settings.total_timeout, m_settings.max_in_flight}) {}

ApertiumClient::~ApertiumClient() = default;

QString ApertiumClient::apertium_code(const Language& language) {
    if (language.variant.isEmpty()) return language.iso639_3;
    // Regions are written in capitals ("por_BR"), named variants as they are ("cat_valencia").
    const QString variant =
        language.variant.size() == 2 ? language.variant.toUpper() : language.variant;
    return language.iso639_3 + u'_' + variant;
}

QString ApertiumClient::endpoint_text() const {
    // This text ends up in error messages, so a user name and password in the address are left
    // out.
    return m_settings.endpoint.toDisplayString(QUrl::RemoveUserInfo);
}

// The part before the underscore is looked up: "por_BR" finds the row for "por", and the full code
// follows its name in brackets. A code the table lacks is shown as it is. The row's name must not
// be empty, as its first letter is replaced.
QString ApertiumClient::display_name(const QString& apertium_code) const {
    const QString base = apertium_code.section(u'_', 0, 0);
    const Language* language = languages().find_iso639_3(base);
    if (!language) return apertium_code;
    QString name = language->name;
    name[0] = name[0].toUpper();
    return base == apertium_code ? name : name + " ("_L1 + apertium_code + u')';
}

// The target and the service address are checked before the text is looked at, so a wrong setting
// is reported even for blank text.
QString ApertiumClient::translate(QString text, const QString& target_language) {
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
    // Detection sees the whole text once, so all its sections go through the same pair.
    const std::optional<QString> source = choose_source(text, *target, apertium_target);
    if (!source) return text;
    const QString langpair = *source + u'|' + apertium_target;

    // Kept as UTF-8, the text costs half as much memory while its translation grows, and it is
    // taken apart a section at a time: line breaks are where any layout cuts anyway.
    const QByteArray utf8 = std::exchange(text, QString()).toUtf8();
    QString translation;
    translation.reserve(utf8.size());
    // A section ends with the first line feed at or after its last allowed byte: with
    // section_bytes at 1,048,576, the first search starts at index 1,048,575. Cutting there cannot
    // split a character, since a line feed byte never occurs inside a longer UTF-8 sequence.
    // section_bytes must be at least 1; with 0, a later search would begin on the previous
    // section's line feed and start would not advance.
    for (qsizetype start = 0; start < utf8.size();) {
        qsizetype end =
            utf8.indexOf('\n', std::min(start + m_settings.section_bytes, utf8.size()) - 1);
        // With no line feed left, the rest of the text is the last section, however long it is.
        end = end < 0 ? utf8.size() : end + 1;
        translation +=
            translate_section(QString::fromUtf8(utf8.sliced(start, end - start)), langpair);
        start = end;
    }
    return translation;
}

QString ApertiumClient::translate_section(const QString& section, const QString& langpair) {
    const TextLayout layout(section, m_settings.max_piece_chars);
    const std::vector<qsizetype>& sizes = layout.piece_sizes();
    const QStringList translated = post_translations(langpair, layout.piece_texts());
    QStringList cores;
    cores.reserve(layout.core_count());
    std::vector<qsizetype> lines_moved;  // cores whose piece came back with other lines
    // Each piece has to add exactly sizes[piece] entries, whatever came back, because one index
    // serves both cores and layout.core. With sizes 3 and 2 and answers of 3 and 4 lines, cores 0
    // to 2 are filled, while 3 and 4 stay empty and are noted in lines_moved.
    for (size_t piece = 0; piece < sizes.size(); ++piece) {
        const QStringList lines = translated[static_cast<qsizetype>(piece)].split(u'\n');
        if (lines.size() == sizes[piece]) {
            cores += lines;
            continue;
        }
        for (qsizetype i = 0; i < sizes[piece]; ++i) {
            // The size is read before the append, so it is the index of the placeholder about to
            // be added.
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
            // A line feed inside one line's result would add a line to the text, so it becomes a
            // space.
            cores[lines_moved[i]] =
                QString(results[static_cast<qsizetype>(i)]).replace(u'\n', u' ');
        }
    }
    return layout.assemble(cores);
}

std::optional<QString> ApertiumClient::choose_source(const QString& text, const Language& target,
                                                     const QString& apertium_target) {
    QStringList sources;
    for (const apertium::Pair& pair : installed_pairs()) {
        if (pair.target == apertium_target) sources.append(pair.source);
    }
    QString detected_name;
    // The first language that settles the matter ends the loop. If French and then Spanish are
    // detected, the target is Spanish and there is no pair from French, the text counts as already
    // translated.
    for (const QString& code : detect_languages(text)) {
        const Language* language = languages().find(current_code(code));
        if (!language) continue;
        // Variants play no part here: Portuguese text is left unchanged for the target por_BR too.
        if (language->iso639_3 == target.iso639_3) return std::nullopt;  // already translated
        if (sources.contains(language->iso639_3)) return language->iso639_3;
        // Kept only for the message below, which names the first detected language found in the
        // table.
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

// The list is fetched once and kept as long as the client lives, so pairs installed later are not
// seen. A failure throws before m_pairs is set, and the next call asks again.
const std::vector<apertium::Pair>& ApertiumClient::installed_pairs() {
    if (m_pairs) return *m_pairs;
    std::optional<std::vector<apertium::Pair>> pairs =
        apertium::parse_pairs(exchange({{url_of(u"/listPairs"_s), {}}}).front().body);
    if (!pairs) throw_not_apertium();
    return m_pairs.emplace(std::move(*pairs));
}

QStringList ApertiumClient::post_translations(const QString& langpair, const QStringList& texts) {
    std::vector<HttpExchange::Request> requests;
    requests.reserve(static_cast<size_t>(texts.size()));
    const QUrl url = url_of(u"/translate"_s);
    for (const QString& text : texts) {
        QByteArray form = apertium::translate_form(text, langpair);
        // Room for a longer translation in escaped JSON, but not for a runaway answer.
        const qint64 max_reply_bytes = 1024 * 1024 + 16 * form.size();
        // The limit is worked out before form is moved away. A form of 15,000 bytes allows
        // 1,048,576 + 240,000 = 1,288,576 bytes.
        requests.push_back({url, std::move(form), max_reply_bytes});
    }
    // translate_section matches results to texts by index, so there must be one translation per
    // text, in the same order.
    QStringList translations;
    translations.reserve(texts.size());
    for (const HttpExchange::Reply& reply : exchange(std::move(requests))) {
        std::optional<QString> translation = apertium::parse_translation(reply.body);
        if (!translation) throw_not_apertium();
        translations.append(std::move(*translation));
    }
    return translations;
}

std::vector<HttpExchange::Reply> ApertiumClient::exchange(
    std::vector<HttpExchange::Request> requests) {
    return m_http.send(requests, [this](const HttpExchange::Reply& reply) {
        if (reply.status == 200) return;
        QString reason = apertium::error_reason(reply.body);
        // Without a reason in the body, the status has to do, as in "HTTP 502 Bad Gateway";
        // trimming drops the space that an empty phrase leaves.
        if (reason.isEmpty())
            reason = u"HTTP %1 %2"_s.arg(reply.status).arg(reply.reason_phrase).trimmed();
        const QString service = capitalized(m_http.settings().service);
        if (reply.status == 429) {
            const QString wait =
                reply.retry_after.isEmpty()
                    ? u"a while"_s
                    : u"“%1” seconds"_s.arg(QString::fromLatin1(reply.retry_after));
            // All values go into one arg call, so a "%3" inside the server's reason is not taken
            // for a placeholder.
            throw TranslationFailure(
                u"%1 is busy (%2) and asks to wait %3 before trying again."_s.arg(service, reason,
                                                                                  wait));
        }
        if (reply.status >= 500) {
            throw TranslationFailure(
                u"%1 ran into a problem of its own: %2"_s.arg(service, reason));
        }
        throw TranslationFailure(u"%1 refused the request: %2"_s.arg(service, reason));
    });
}

// Trailing slashes are cut so that the join has just one: an endpoint path of "/apy/" gives
// "/apy/translate", and an empty one gives "/translate". The path passed in must start with a
// slash.
QUrl ApertiumClient::url_of(const QString& path) const {
    QUrl url = m_settings.endpoint;
    QString base = url.path();
    while (base.endsWith(u'/')) base.chop(1);
    url.setPath(base + path);
    return url;
}

// Callers dereference their optional right after the check that leads here, so this must never
// return.
void ApertiumClient::throw_not_apertium() const {
    throw TranslationFailure(
        u"%1 answered with something that is not what Apertium APY sends. Check that "
        "FILE_TRANSLATOR_URL names an Apertium APY server."_s.arg(
            capitalized(m_http.settings().service)));
}
