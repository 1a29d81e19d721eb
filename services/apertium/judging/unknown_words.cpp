// SPDX-License-Identifier: MIT
#include "apertium/judging/unknown_words.h"

#include "words.h"

#include <QByteArray>

namespace apertium {

QStringList marked_unknown_words(const QString& translation) {
    // The text's own asterisks were taken out before it was translated: each left is a mark.
    QStringList marked;
    for (const QStringView word : words::of(translation)) {
        const qsizetype at = word.data() - translation.data();
        if (at > 0 && translation[at - 1] == u'*') marked.append(word.toString());
    }
    return marked;
}

QStringList unknown_words_in(QByteArrayView analysis) {
    QStringList unknown;
    for (qsizetype i = 0; i < analysis.size(); ++i) {
        const char c = analysis[i];
        if (c == '\\') {
            ++i;  // an escaped character outside a word
        } else if (c == '[') {
            // A superblank: the text's own layout, which may hold anything escaped.
            for (++i; i < analysis.size() && analysis[i] != ']'; ++i) {
                if (analysis[i] == '\\') ++i;
            }
        } else if (c == '^') {
            QByteArray surface;
            qsizetype at = i + 1;
            for (; at < analysis.size() && analysis[at] != '/' && analysis[at] != '$'; ++at) {
                if (analysis[at] == '\\' && at + 1 < analysis.size()) ++at;
                surface += analysis[at];
            }
            if (at + 1 < analysis.size() && analysis[at] == '/' && analysis[at + 1] == '*')
                unknown.append(QString::fromUtf8(surface));
            while (at < analysis.size() && analysis[at] != '$') {
                if (analysis[at] == '\\') ++at;
                ++at;
            }
            i = at;
        }
    }
    return unknown;
}

}  // namespace apertium
