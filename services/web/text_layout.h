// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

// A text taken apart into the parts a translation service should see (one line of content
// each, called cores) and the layout around them (indentation, trailing blanks, line breaks,
// blank lines), so the layout can be put back exactly whatever the service does to white space.
//
// Cores are grouped into pieces of at most max_piece_chars characters (UTF-16 units) and, when
// max_piece_bytes is not 0, at most that many bytes in UTF-8, counting one line break between
// cores; a line longer than that is cut at a sentence, else a word boundary.
class TextLayout {
public:
    TextLayout(const QString& text, qsizetype max_piece_chars, qsizetype max_piece_bytes = 0);

    qsizetype core_count() const { return static_cast<qsizetype>(m_cores.size()); }
    QStringView core(qsizetype index) const;

    // How many consecutive cores each piece holds.
    const std::vector<qsizetype>& piece_sizes() const { return m_piece_sizes; }

    // The cores of each piece joined by line breaks: the texts to send.
    QStringList piece_texts() const;

    // The text with each core replaced by the matching translated core (one per core, in
    // order), stripped of the white space the service put around it.
    QString assemble(const QStringList& translated_cores) const;

    // Where the section of a UTF-8 text that starts at start ends, for a text too large to take
    // apart at once: after the first line break once the section holds min_bytes; with none
    // within as much again (one long paragraph, lines ended by U+2028), after a sentence's end,
    // else after a blank, else before a character. So a section holds from min_bytes (at least
    // 4) to twice that, or the rest of the text when less is left.
    static qsizetype section_end(QByteArrayView utf8, qsizetype start, qsizetype min_bytes);

private:
    // Positions in m_text; the text between two cores is layout and is copied as it is.
    struct Span {
        qsizetype begin;
        qsizetype end;
    };

    void add_slice(qsizetype begin, qsizetype end);

    QString m_text;
    std::vector<Span> m_cores;
    std::vector<qsizetype> m_piece_sizes;
};
