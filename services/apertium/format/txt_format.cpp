// SPDX-License-Identifier: MIT
#include "apertium/format/txt_format.h"

#include "plain_text.h"
#include "verbatim_spans.h"

#include <unicode/uchar.h>
#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

bool is_escaped(char c) {
    switch (c) {
        case '^':
        case '$':
        case '[':
        case ']':
        case '{':
        case '}':
        case '\\':
        case '/':
        case '@':
        case '<':
        case '>':
            return true;
        default:
            return false;
    }
}

bool is_paragraph_break(QByteArrayView run) {
    return run.contains("\n\n") || run.contains("\r\n\r\n");
}

bool is_inner_blank(QChar c) {
    return c != u'\n' && u_isUWhiteSpace(c.unicode());
}

// The runs of two or more blanks inside a line.
QStringList blank_runs(QStringView core) {
    QStringList runs;
    for (qsizetype i = 0; i < core.size();) {
        if (!is_inner_blank(core[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < core.size() && is_inner_blank(core[end])) ++end;
        if (end - i > 1) runs.append(core.sliced(i, end - i).toString());
        i = end;
    }
    return runs;
}

// core with every run of blanks the original core did not have turned back into what the
// original could have had there: its tabs and other blanks, else one space.
QString without_new_blank_runs(QStringView core, QStringList original_runs) {
    QString result;
    result.reserve(core.size());
    for (qsizetype i = 0; i < core.size();) {
        if (!is_inner_blank(core[i])) {
            result += core[i++];
            continue;
        }
        qsizetype end = i;
        while (end < core.size() && is_inner_blank(core[end])) ++end;
        const QStringView run = core.sliced(i, end - i);
        if (run.size() == 1 || original_runs.removeOne(run.toString())) {
            result += run;
        } else {
            QString kept = run.toString();
            kept.remove(u' ');
            result += kept.isEmpty() ? u" "_s : kept;
        }
        i = end;
    }
    return result;
}

}  // namespace

bool is_stream_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '~';
}

QByteArray deformat_text(QByteArrayView utf8, bool text_ends) {
    QByteArray stream;
    stream.reserve(utf8.size() + utf8.size() / 8 + 8);
    const QList<verbatim::Span> spans = verbatim::utf8_spans_in(utf8);
    auto next_span = spans.cbegin();
    for (qsizetype i = 0; i < utf8.size();) {
        const char c = utf8[i];
        if (next_span != spans.cend() && next_span->begin == i) {
            // What is no language passes the pipeline as a blank of its own, untouched.
            stream += '[';
            for (const char kept : utf8.sliced(i, next_span->end - i)) {
                if (kept == '\0') continue;
                if (is_escaped(kept)) stream += '\\';
                stream += kept;
            }
            stream += ']';
            i = next_span->end;
            ++next_span;
            continue;
        }
        if (!is_stream_blank(c)) {
            if (c == '\0') {
                ++i;
                continue;
            }
            if (is_escaped(c)) stream += '\\';
            stream += c;
            ++i;
            continue;
        }
        // A run of blanks ends where a span starts ("~" is a blank here, and starts a path).
        const qsizetype run_limit = next_span != spans.cend() ? next_span->begin : utf8.size();
        qsizetype end = i;
        while (end < run_limit && is_stream_blank(utf8[end])) ++end;
        const QByteArrayView run = utf8.sliced(i, end - i);
        const bool at_end = end == utf8.size();
        if ((at_end && text_ends) || is_paragraph_break(run)) stream += ".[]";
        if (run == " ") {
            stream += ' ';
        } else {
            stream += '[';
            stream += run;
            stream += ']';
        }
        i = end;
        if (at_end) return stream;
    }
    if (text_ends) stream += ".[]";
    return stream;
}

std::optional<QString> reformat_text(QByteArrayView stream) {
    QByteArray text;
    text.reserve(stream.size());
    for (qsizetype i = 0; i < stream.size(); ++i) {
        const char c = stream[i];
        if (c == '\\' && i + 1 < stream.size() && is_escaped(stream[i + 1])) {
            text += stream[++i];
        } else if (c == '.' && stream.sliced(i + 1).startsWith("[]")) {
            i += 2;  // the sentence end the deformatter added
        } else if (c != '[' && c != ']' && c != '\0') {
            text += c;
        }
    }
    return decode_utf8_strictly(text);
}

QString with_line_edges(QStringView original_line, QStringView translated_line) {
    const QStringView core = without_layout(original_line);
    if (core.isEmpty()) return original_line.toString();
    const qsizetype core_begin = core.data() - original_line.data();
    QString result;
    result.reserve(original_line.size() + translated_line.size());
    result += original_line.first(core_begin);
    result += without_new_blank_runs(without_layout(translated_line), blank_runs(core));
    result += original_line.sliced(core_begin + core.size());
    return result;
}

QString with_line_edges_of(const QString& original, const QString& translation) {
    const QList<QStringView> original_lines = QStringView(original).split(u'\n');
    const QList<QStringView> translated_lines = QStringView(translation).split(u'\n');
    if (original_lines.size() != translated_lines.size()) return translation;
    QString result;
    result.reserve(translation.size() + translation.size() / 16);
    for (qsizetype i = 0; i < original_lines.size(); ++i) {
        if (i > 0) result += u'\n';
        result += with_line_edges(original_lines[i], translated_lines[i]);
    }
    return result;
}

}  // namespace apertium
