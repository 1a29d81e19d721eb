// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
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

// The form for POST /translate, unknown words left without APY's "*" marks.
QByteArray translate_form(const QString& text, const QString& langpair);

}  // namespace apertium
