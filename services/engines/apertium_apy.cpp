// SPDX-License-Identifier: MIT
#include "engines/apertium_apy.h"

#include "apertium/judging/judge.h"
#include "apertium/judging/routes.h"
#include "apertium/judging/unknown_words.h"
#include "language_detector.h"
#include "verbatim_spans.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

QJsonObject json_object(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

// The translated text in the body of a POST /translate answer; nullopt when there is none, or
// when it is not text that can be written (a lone surrogate escape).
std::optional<QString> translation_in(const QByteArray& body) {
    const QJsonValue translated =
        json_object(body).value("responseData"_L1).toObject().value("translatedText"_L1);
    if (!translated.isString()) return std::nullopt;
    QString text = translated.toString();
    if (!text.isValidUtf16()) return std::nullopt;
    return text;
}

// With markUnknown=no, APY takes an asterisk at a word's start for its own mark of an unknown word
// and drops it ("*bold* text" comes back as "Texto* intrépido", a comment's lone " *" as " ").
// Private-use characters go through every pair untouched, so the text's asterisks travel as one
// the text does not hold. This is that character, or nullopt when the text has no asterisk (or,
// far longer than any request, holds every private-use character).
std::optional<char32_t> asterisk_stand_in(QStringView text) {
    if (!text.contains(u'*')) return std::nullopt;
    static constexpr std::array<std::pair<char32_t, char32_t>, 3> private_use{
        {{0xE000, 0xF8FF}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD}}};
    const auto is_private_use = [](char32_t c) {
        return std::any_of(private_use.begin(), private_use.end(), [c](const auto& range) {
            return c >= range.first && c <= range.second;
        });
    };
    std::vector<char32_t> held;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (is_private_use(c)) held.push_back(c);
    }
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    // The first free one: held is sorted, so it is where held stops counting up with the range.
    auto next_held = held.begin();
    for (const auto& [first, last] : private_use) {
        for (char32_t c = first; c <= last; ++c, ++next_held) {
            if (next_held == held.end() || *next_held != c) return c;
        }
    }
    return std::nullopt;
}

// A text whose verbatim spans (addresses, paths, code) go to APY as tags its HTML deformatter,
// the one it uses by default, passes through the pair as superblanks: the words around them are
// the pair's own, and the spans come back in their places.
class SpansAsTags {
public:
    explicit SpansAsTags(const QString& text) {
        // A tag the text does not hold itself.
        while (text.contains(m_prefix)) m_prefix.insert(1, u'x');
        qsizetype done = 0;
        for (const verbatim::Span& span : verbatim::spans_in(text)) {
            m_tagged += QStringView(text).sliced(done, span.begin - done);
            m_tagged += tag(m_spans.size());
            m_spans.append(text.sliced(span.begin, span.end - span.begin));
            done = span.end;
        }
        m_tagged += QStringView(text).sliced(done);
    }

    const QString& tagged() const { return m_tagged; }

    // translation with each tag replaced by its span; nullopt when one is missing or doubled.
    std::optional<QString> restored(QString translation) const {
        for (qsizetype i = 0; i < m_spans.size(); ++i) {
            const QString tagged = tag(i);
            const qsizetype at = translation.indexOf(tagged);
            if (at < 0 || translation.indexOf(tagged, at + 1) >= 0) return std::nullopt;
            translation.replace(at, tagged.size(), m_spans[i]);
        }
        return translation;
    }

private:
    QString tag(qsizetype index) const { return m_prefix + QString::number(index) + u"/>"_s; }

    QString m_prefix = u"<ft-verbatim-"_s;
    QString m_tagged;
    QStringList m_spans;
};

}  // namespace

QString ApertiumApyService::name() const {
    return u"the translation service at %1"_s.arg(endpoint().toDisplayString(QUrl::RemoveUserInfo));
}

std::optional<QString> ApertiumApyService::service_target(HttpExchange& http, const QString& text,
                                                          const Language& target) {
    require_web_address();
    const std::vector<apertium::Pair>& pairs = installed_pairs(http);
    // APY serves translations, not analyses: a language reads a text by translating it with its
    // first pair, its unknown words marked.
    const auto unknown_words = [&](const QStringList& sources, const QString& sample) {
        std::vector<std::optional<QStringList>> unknown;
        for (const QString& source : sources) {
            const std::vector<size_t> from = apertium::pairs_from(pairs, source);
            if (from.empty()) {
                unknown.emplace_back();
                continue;
            }
            const apertium::Pair& pair = pairs[from.front()];
            // Without the text's own asterisks, which would read as APY's marks.
            const QByteArray form =
                "q=" + QUrl::toPercentEncoding(QString(sample).remove(u'*')) +
                "&langpair=" + QUrl::toPercentEncoding(pair.source + u'|' + pair.target) +
                "&markUnknown=yes";
            const std::optional<QString> marked =
                translation_in(fetch(http, request_to(u"/translate"_s, form)));
            if (!marked) reject_answer();
            unknown.emplace_back(apertium::marked_unknown_words(*marked));
        }
        return unknown;
    };
    apertium::LanguageJudge judge(pairs, target, false, name(), unknown_words, detect_languages);
    const std::vector<size_t> route = judge.route(text, detect_languages(text));
    if (route.empty()) return std::nullopt;  // already in the target language
    const apertium::Pair& pair = pairs[route.front()];
    return pair.source + u'|' + pair.target;
}

std::optional<std::vector<apertium::Pair>> ApertiumApyService::pairs_in(const QByteArray& body) {
    const QJsonValue data = json_object(body).value("responseData"_L1);
    if (!data.isArray()) return std::nullopt;
    std::vector<apertium::Pair> pairs;
    for (const QJsonValue& entry : data.toArray()) {
        const QJsonObject pair = entry.toObject();
        const QJsonValue source = pair.value("sourceLanguage"_L1);
        const QJsonValue target = pair.value("targetLanguage"_L1);
        if (!source.isString() || !target.isString()) return std::nullopt;
        pairs.push_back({source.toString(), target.toString()});
    }
    return pairs;
}

const std::vector<apertium::Pair>& ApertiumApyService::installed_pairs(HttpExchange& http) {
    if (m_pairs) return *m_pairs;
    std::optional<std::vector<apertium::Pair>> pairs =
        pairs_in(fetch(http, request_to(u"/listPairs"_s)));
    if (!pairs) reject_answer();
    return m_pairs.emplace(std::move(*pairs));
}

HttpExchange::Request ApertiumApyService::translation_request(const QString& langpair,
                                                              const QStringList& texts) const {
    // Unknown words come without APY's "*" marks, and the text's own asterisks as their
    // stand-in.
    QString q = SpansAsTags(texts.front()).tagged();
    if (const std::optional<char32_t> stand_in = asterisk_stand_in(q))
        q.replace(u'*', QString::fromUcs4(&*stand_in, 1));
    HttpExchange::Request request = request_to(
        u"/translate"_s, "q=" + QUrl::toPercentEncoding(q) +
                             "&langpair=" + QUrl::toPercentEncoding(langpair) + "&markUnknown=no");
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

QStringList ApertiumApyService::translations(const QStringList& texts,
                                             const HttpExchange::Reply& reply) const {
    std::optional<QString> translation = translation_in(reply.body);
    if (!translation) reject_answer();
    const SpansAsTags sent(texts.front());
    if (const std::optional<char32_t> stand_in = asterisk_stand_in(sent.tagged()))
        translation->replace(QString::fromUcs4(&*stand_in, 1), u"*"_s);
    translation = sent.restored(*std::move(translation));
    if (!translation) reject_answer();
    return {*translation};
}

QString ApertiumApyService::error_words(const QByteArray& body) const {
    const QJsonObject error = json_object(body);
    const QString explanation = error.value("explanation"_L1).toString();
    return explanation.isEmpty() ? error.value("message"_L1).toString() : explanation;
}

QString ApertiumApyService::special_status(int status, const QByteArray&,
                                           const QString& words) const {
    if (status != 429) return {};
    return u"%1 is busy (%2); wait a while before trying again."_s.arg(capitalized(name()), words);
}
