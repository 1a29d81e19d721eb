// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// What Apertium APY's HTTP API sends and expects, apart from any connection.
namespace apertium {

struct Pair {
    QString source;
    QString target;
};

// The body of GET /listPairs; nullopt when it is not such a list.
std::optional<std::vector<Pair>> parse_pairs(const QByteArray& body);

// The translated text in the body of a POST /translate answer; nullopt when there is none, or
// when it is not text that can be written (a lone surrogate escape).
std::optional<QString> parse_translation(const QByteArray& body);

// The reason given in an error answer's body: its explanation, else its message, else empty.
QString error_reason(const QByteArray& body);

// With markUnknown=no, APY takes an asterisk at a word's start for its own mark of an unknown word
// and drops it ("*bold* text" comes back as "Texto* intrépido", a comment's lone " *" as " ").
// Private-use characters go through every pair untouched, so the text's asterisks travel as one
// the text does not hold. This is that character, or nullopt when the text has no asterisk (or,
// far longer than any request, holds every private-use character).
std::optional<char32_t> asterisk_stand_in(QStringView text);

// The form for POST /translate, unknown words left without APY's "*" marks and the text's own
// asterisks sent as their stand-in.
QByteArray translate_form(const QString& text, const QString& langpair);

// The translation of sent with the stand-in for its asterisks turned back into asterisks.
QString with_asterisks(QString translation, QStringView sent);

}  // namespace apertium
