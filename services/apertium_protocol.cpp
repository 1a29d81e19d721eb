// SPDX-License-Identifier: MIT
#include "apertium_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

// A body that is not JSON, or whose top level is not an object, gives an empty object, so callers
// notice it as a missing value.
QJsonObject json_object(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

}  // namespace

std::optional<std::vector<Pair>> parse_pairs(const QByteArray& body) {
    const QJsonValue data = json_object(body).value("responseData"_L1);
    if (!data.isArray()) return std::nullopt;
    std::vector<Pair> pairs;
    for (const QJsonValue& entry : data.toArray()) {
        const QJsonObject pair = entry.toObject();
        const QJsonValue source = pair.value("sourceLanguage"_L1);
        const QJsonValue target = pair.value("targetLanguage"_L1);
        // One entry without both strings rejects the whole list, whereas an empty array is a valid
        // list of no pairs.
        if (!source.isString() || !target.isString()) return std::nullopt;
        pairs.push_back({source.toString(), target.toString()});
    }
    return pairs;
}

std::optional<QString> parse_translation(const QByteArray& body) {
    const QJsonValue translated =
        json_object(body).value("responseData"_L1).toObject().value("translatedText"_L1);
    // A missing level yields an undefined value rather than an error, so this one test covers them
    // all. An empty string passes.
    if (!translated.isString()) return std::nullopt;
    QString text = translated.toString();
    if (!text.isValidUtf16()) return std::nullopt;
    return text;
}

QString error_reason(const QByteArray& body) {
    const QJsonObject error = json_object(body);
    const QString explanation = error.value("explanation"_L1).toString();
    return explanation.isEmpty() ? error.value("message"_L1).toString() : explanation;
}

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
        // Two of the ranges lie above U+FFFF, where a character takes two code units; read singly,
        // the halves would not count as private use.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (is_private_use(c)) held.push_back(c);
    }
    // The scan below needs sorted values without duplicates: with U+E000 held twice, its second
    // copy would be compared with U+E001, and U+E001 returned even if held.
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    // The first free one: held is sorted, so it is where held stops counting up with the range.
    auto next_held = held.begin();
    for (const auto& [first, last] : private_use) {
        // With U+E000, U+E001 and U+E003 held, both sides advance together until U+E002 meets
        // U+E003, and U+E002 is returned.
        for (char32_t c = first; c <= last; ++c, ++next_held) {
            if (next_held == held.end() || *next_held != c) return c;
        }
    }
    return std::nullopt;
}

QByteArray translate_form(const QString& text, const QString& langpair) {
    QString q = text;
    if (const std::optional<char32_t> stand_in = asterisk_stand_in(text))
        q.replace(u'*', QString::fromUcs4(&*stand_in, 1));
    // Percent-encoding keeps a "&" or "+" in the text from being read as form syntax; "eng|spa"
    // goes out as "eng%7Cspa".
    return "q=" + QUrl::toPercentEncoding(q) + "&langpair=" + QUrl::toPercentEncoding(langpair) +
           "&markUnknown=no";
}

QString with_asterisks(QString translation, QStringView sent) {
    if (const std::optional<char32_t> stand_in = asterisk_stand_in(sent))
        translation.replace(QString::fromUcs4(&*stand_in, 1), u"*"_s);
    return translation;
}

}  // namespace apertium
