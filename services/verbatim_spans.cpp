// SPDX-License-Identifier: MIT
#include "verbatim_spans.h"

#include <unicode/utf8.h>
#include <QString>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace verbatim {

namespace {

bool is_ascii_letter_or_digit(QChar c) {
    return c.unicode() < 128 && c.isLetterOrNumber();
}

// A letter, digit or mark of any script: what a word, a host's label or a file's name is made of.
bool is_word_char(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

// What RFC 3986 allows in a URI, and the letters and digits of any script (RFC 3987's IRIs).
bool is_address_char(QChar c) {
    if (c.unicode() >= 128) return is_word_char(c);
    return is_ascii_letter_or_digit(c) || QStringView(u"-._~:/?#[]@!$&'()*+,;=%").contains(c);
}

// What a mail address's local part holds in practice (RFC 5322's dot-atom without its rarities).
bool is_local_part_char(QChar c) {
    return (c.unicode() >= 128 && is_word_char(c)) || is_ascii_letter_or_digit(c) ||
           QStringView(u"._%+-").contains(c);
}

bool is_label_char(QChar c) {
    return is_word_char(c) || c == u'-';
}

// What a path ends at: a blank not escaped, or what quotes or delimits it in prose and shells.
bool ends_path(QStringView text, qsizetype i) {
    const QChar c = text[i];
    if (c.isSpace()) return i == 0 || text[i - 1] != u'\\';
    if (c.unicode() < 128)
        return QStringView(u"\"<>|`").contains(c) || c.category() == QChar::Other_Control;
    return c.isPunct() || c.isSymbol() || c.category() == QChar::Other_Format;
}

// The span's end with what ends the sentence around it left outside: final punctuation, and a
// closing bracket the span did not open.
qsizetype without_trailing_punctuation(QStringView text, qsizetype begin, qsizetype end) {
    while (end > begin) {
        const QChar last = text[end - 1];
        if (QStringView(u".,;:!?'\"*").contains(last)) {
            --end;
            continue;
        }
        const qsizetype bracket = QStringView(u")]}").indexOf(last);
        if (bracket >= 0) {
            const QStringView span = text.sliced(begin, end - begin);
            if (span.count(QStringView(u"([{")[bracket]) < span.count(last)) {
                --end;
                continue;
            }
        }
        break;
    }
    return end;
}

// The scan of a text for its spans, one rule a kind, tried in turn at each place a span may
// start: the first that matches takes the text up to its end.
class Scanner {
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    QList<Span> spans() {
        QList<Span> found;
        for (qsizetype i = 0; i < m_text.size();) {
            std::optional<qsizetype> end = code_at(i);
            if (!end) end = web_address_at(i);
            if (!end) end = mail_address_at(i);
            if (!end) end = www_host_at(i);
            if (!end) end = path_at(i);
            if (!end) end = identifier_at(i);
            if (end && *end > i) {
                found.append({i, *end});
                i = *end;
            } else {
                i = std::max(i + 1, m_skip_to);
            }
        }
        return found;
    }

private:
    QChar at(qsizetype i) const { return i >= 0 && i < m_text.size() ? m_text[i] : QChar(); }

    // Whether the paragraph goes on past a line break at i: no blank line follows it.
    bool paragraph_goes_on(qsizetype i) const {
        for (qsizetype j = i + 1; j < m_text.size() && m_text[j] != u'\n'; ++j) {
            if (!m_text[j].isSpace()) return true;
        }
        return false;
    }

    qsizetype backtick_run(qsizetype i) const {
        qsizetype end = i;
        while (at(end) == u'`') ++end;
        return end - i;
    }

    // Whether i starts a line, but for up to three spaces before it (Markdown's rule for fences).
    bool starts_line(qsizetype i) const {
        qsizetype spaces = 0;
        while (i > 0 && m_text[i - 1] == u' ' && spaces < 4) --i, ++spaces;
        return spaces <= 3 && (i == 0 || m_text[i - 1] == u'\n');
    }

    // Whether the quote that a run of one or two backticks opened ("`quoted'", "``quoted''", the
    // old GNU and TeX quotes) closes at j: as many apostrophes, and no word or backtick after.
    bool closes_quote(qsizetype run, qsizetype j) const {
        if (run > 2) return false;
        for (qsizetype k = 0; k < run; ++k) {
            if (at(j + k) != u'\'') return false;
        }
        return at(j + run) != u'`' && !is_word_char(at(j + run));
    }

    // A code span (`code`, ``code with ` in it``) within one paragraph, or a block fenced by lines
    // that start with three backticks or more. "`quoted'" and "``quoted''", the old GNU and TeX
    // quotes, are no code.
    std::optional<qsizetype> code_at(qsizetype i) {
        if (at(i) != u'`' || at(i - 1) == u'`') return std::nullopt;
        const qsizetype run = backtick_run(i);
        if (run >= 3 && starts_line(i)) {
            for (qsizetype line = m_text.indexOf(u'\n', i); line >= 0;
                 line = m_text.indexOf(u'\n', line + 1)) {
                qsizetype start = line + 1;
                while (start - line - 1 < 3 && at(start) == u' ') ++start;
                if (at(start) == u'`' && backtick_run(start) >= run)
                    return start + backtick_run(start);
            }
        }
        for (qsizetype j = i + run; j < m_text.size(); ++j) {
            const QChar c = m_text[j];
            if (c == u'\n' && !paragraph_goes_on(j)) break;
            if (closes_quote(run, j)) break;
            if (c != u'`') continue;
            const qsizetype closing = backtick_run(j);
            if (closing == run) return j + closing;
            j += closing - 1;
        }
        m_skip_to = i + run;  // a run with no match is the text's own backticks
        return std::nullopt;
    }

    // scheme://... or one of the schemes whose addresses have no authority (mailto:, urn:...).
    std::optional<qsizetype> web_address_at(qsizetype i) const {
        const QChar before = at(i - 1);
        if (!is_ascii_letter_or_digit(at(i)) || !at(i).isLetter() ||
            is_ascii_letter_or_digit(before) || QStringView(u"+.-").contains(before))
            return std::nullopt;
        qsizetype colon = i + 1;
        while (is_ascii_letter_or_digit(at(colon)) || QStringView(u"+.-").contains(at(colon)))
            ++colon;
        if (at(colon) != u':') return std::nullopt;
        qsizetype rest = colon + 1;
        if (at(rest) == u'/' && at(rest + 1) == u'/') {
            rest += 2;
        } else {
            static constexpr std::array<QStringView, 4> without_authority{u"mailto", u"news",
                                                                          u"tel", u"urn"};
            const QStringView scheme = m_text.sliced(i, colon - i);
            if (std::none_of(without_authority.begin(), without_authority.end(),
                             [&](QStringView known) {
                                 return scheme.compare(known, Qt::CaseInsensitive) == 0;
                             }))
                return std::nullopt;
        }
        qsizetype end = address_end(rest);
        end = without_trailing_punctuation(m_text, rest, end);
        if (end == rest) return std::nullopt;
        return end;
    }

    // Where the address's characters from i end: at the first that RFC 3986 does not allow, or at
    // a closing bracket the address did not open ("[TAP](https://testanything.org/)-compliant").
    qsizetype address_end(qsizetype i) const {
        int round = 0;
        int square = 0;
        for (; i < m_text.size() && is_address_char(m_text[i]); ++i) {
            const QChar c = m_text[i];
            if (c == u'(') ++round;
            if (c == u'[') ++square;
            if ((c == u')' && --round < 0) || (c == u']' && --square < 0)) break;
        }
        return i;
    }

    // The dots and labels of a host name from i: at least two labels. Its end, or nullopt.
    std::optional<qsizetype> host_end(qsizetype i) const {
        qsizetype end = i;
        int labels = 0;
        while (is_label_char(at(end))) {
            while (is_label_char(at(end))) ++end;
            ++labels;
            if (at(end) != u'.' || !is_label_char(at(end + 1))) break;
            ++end;
        }
        if (labels < 2) return std::nullopt;
        return end;
    }

    std::optional<qsizetype> mail_address_at(qsizetype i) const {
        if (!is_local_part_char(at(i)) || at(i) == u'.' || is_local_part_char(at(i - 1)) ||
            at(i - 1) == u'@')
            return std::nullopt;
        qsizetype at_sign = i;
        while (is_local_part_char(at(at_sign))) ++at_sign;
        if (at(at_sign) != u'@' || at(at_sign - 1) == u'.') return std::nullopt;
        return host_end(at_sign + 1);
    }

    // www.example.org, with a port, path, query or fragment after it.
    std::optional<qsizetype> www_host_at(qsizetype i) const {
        const QChar before = at(i - 1);
        if (m_text.sliced(i).left(4).compare(u"www.", Qt::CaseInsensitive) != 0 ||
            is_address_char(before))
            return std::nullopt;
        std::optional<qsizetype> end = host_end(i);
        if (!end) return std::nullopt;
        if (!QStringView(u":/?#").contains(at(*end))) return end;
        qsizetype rest = *end;
        rest = address_end(rest);
        return std::max(*end, without_trailing_punctuation(m_text, *end, rest));
    }

    // /usr/share/doc or ~/notes or ~user/notes, where a word may start.
    std::optional<qsizetype> path_at(qsizetype i) const {
        const QChar before = at(i - 1);
        if (i > 0 && !before.isSpace() &&
            !QStringView(u"([{<\"'=:\u201c\u2018\u00ab").contains(before))
            return std::nullopt;
        qsizetype name = i + 1;
        if (at(i) == u'~') {
            while (is_word_char(at(name)) || QStringView(u"._-").contains(at(name))) ++name;
            if (at(name) != u'/') return std::nullopt;
            ++name;
        } else if (at(i) != u'/') {
            return std::nullopt;
        }
        if (!is_word_char(at(name)) && !QStringView(u"._-~").contains(at(name)))
            return std::nullopt;
        qsizetype end = name;
        while (end < m_text.size() && !ends_path(m_text, end)) ++end;
        end = without_trailing_punctuation(m_text, name, end);
        return end > name ? std::optional(end) : std::nullopt;
    }

    // LICENSE-2.0, ISO-8859-1, GPL-3, MP3: letters and digits in parts joined by "-", "." or
    // "_", with a digit, a capital and no small letter.
    std::optional<qsizetype> identifier_at(qsizetype i) const {
        const QChar before = at(i - 1);
        if (!is_word_char(at(i)) || is_word_char(before) || QStringView(u"-._").contains(before))
            return std::nullopt;
        qsizetype end = i;
        bool digit = false;
        bool capital = false;
        while (true) {
            while (is_word_char(at(end))) {
                const QChar c = at(end);
                if (c.isLower()) return std::nullopt;
                digit = digit || c.isDigit();
                capital = capital || c.isUpper();
                ++end;
            }
            if (!QStringView(u"-._").contains(at(end)) || !is_word_char(at(end + 1))) break;
            ++end;
        }
        if (!digit || !capital) return std::nullopt;
        return end;
    }

    QStringView m_text;
    qsizetype m_skip_to = 0;  // past backticks that open nothing
};

}  // namespace

QList<Span> spans_in(QStringView text) {
    return Scanner(text).spans();
}

QList<Span> utf8_spans_in(QByteArrayView utf8) {
    // Decoded here rather than by QString, so that each UTF-16 unit's byte is known, a byte that
    // is no UTF-8 counting as one replacement character.
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());  // texts are far below 2 GiB
    // Calls each UTF-16 unit's index and its first byte, in order.
    const auto decode = [&](const auto& unit) {
        qsizetype units = 0;
        for (int32_t i = 0; i < length;) {
            const int32_t start = i;
            UChar32 c = 0;
            U8_NEXT_OR_FFFD(bytes, i, length, c);  // NOLINT(bugprone-inc-dec-in-conditions): ICU's
            unit(units++, start, c);
            if (QChar::requiresSurrogates(static_cast<char32_t>(c))) unit(units++, start, -1);
        }
    };
    QString text;
    text.reserve(utf8.size());
    decode([&](qsizetype, int32_t, UChar32 c) {
        if (c < 0) return;  // the second unit of a pair, appended with the first
        if (QChar::requiresSurrogates(static_cast<char32_t>(c))) {
            text.append(QChar(QChar::highSurrogate(static_cast<char32_t>(c))));
            text.append(QChar(QChar::lowSurrogate(static_cast<char32_t>(c))));
        } else {
            text.append(QChar(static_cast<char16_t>(c)));
        }
    });
    QList<Span> spans = spans_in(text);
    text = QString();
    // The spans' ends in units, in order, each turned into its byte in a second decoding: no
    // table of every unit's byte, which would take eight bytes for each of the text's.
    std::vector<qsizetype*> ends;
    ends.reserve(static_cast<size_t>(spans.size()) * 2);
    for (Span& span : spans) {
        ends.push_back(&span.begin);
        ends.push_back(&span.end);
    }
    auto next = ends.begin();
    decode([&](qsizetype unit, int32_t start, UChar32) {
        for (; next != ends.end() && **next == unit; ++next) **next = start;
    });
    for (; next != ends.end(); ++next) **next = utf8.size();  // at the text's end
    return spans;
}

}  // namespace verbatim
