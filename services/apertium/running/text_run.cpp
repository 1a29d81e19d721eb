// SPDX-License-Identifier: MIT
#include "apertium/running/text_run.h"

#include "apertium/running/txt_format.h"
#include "plain_text.h"
#include "translation_client.h"

#include <algorithm>

using namespace Qt::StringLiterals;

ApertiumTextRun::ApertiumTextRun(QByteArray utf8, const std::vector<qsizetype>& section_ends,
                                 std::vector<apertium::Mode> route)
    : m_utf8(std::move(utf8)), m_route(std::move(route)) {
    qsizetype begin = 0;
    for (const qsizetype end : section_ends) {
        m_ready.push_back(m_sections.size());
        m_sections.push_back({begin, end, 0, false, {}, std::nullopt});
        begin = end;
    }
}

std::optional<size_t> ApertiumTextRun::next_ready() const {
    if (m_failure || m_ready.empty()) return std::nullopt;
    return m_ready.front();
}

const apertium::Mode& ApertiumTextRun::mode_of(size_t section) const {
    return m_route[m_sections[section].step];
}

QByteArray ApertiumTextRun::hand_out(size_t section) {
    Q_ASSERT(!m_ready.empty() && m_ready.front() == section);
    m_ready.pop_front();
    const Section& handed = m_sections[section];
    // A text's sections go through as one stream: only the last ends the text.
    if (handed.step == 0) return apertium::deformat_text(original(handed), is_last(section));
    return handed.stream;  // kept until taken, should it have to be handed out again
}

void ApertiumTextRun::hand_back(size_t section) {
    if (!m_failure) m_ready.push_front(section);
}

QByteArrayView ApertiumTextRun::original(const Section& section) const {
    return QByteArrayView(m_utf8).sliced(section.begin, section.end - section.begin);
}

ApertiumTextRun::Answer ApertiumTextRun::take(size_t index, const QByteArray& stream) {
    Section& section = m_sections[index];
    const apertium::Mode& mode = m_route[section.step];
    std::optional<QString> text = apertium::reformat_text(stream);
    if (!text) {
        fail(u"The %1 pair gave a translation that is not UTF-8 text."_s.arg(mode.name));
        return Answer::unsound;
    }
    const bool last = section.step + 1 == m_route.size();
    QString input;
    if (section.step == 0 || last)
        input = decode_utf8_strictly(original(section)).value_or(QString());
    // A program that gives up can still pass its silence on as if it were the answer.
    if ((section.step == 0 ? has_words(input) : section.has_words) &&
        without_layout(*text).isEmpty()) {
        fail(u"The %1 pair gave no translation for a text with words."_s.arg(mode.name));
        return Answer::unsound;
    }
    // Apertium keeps every line of a text: a translation with more or fewer was cut off or run
    // together by a program that went wrong.
    const QByteArrayView original_text = original(section);
    const qsizetype line_ends = std::count(original_text.begin(), original_text.end(), '\n');
    if (text->count(u'\n') != line_ends) {
        // Counted as a person would: a last line with no line end still counts.
        const auto lines = [](qsizetype ends, bool ends_open) {
            return ends + static_cast<int>(ends_open);
        };
        fail(
            u"The %1 pair gave a translation of %2 lines for a text of %3, so one of its "
            "programs went wrong."_s.arg(mode.name)
                .arg(lines(text->count(u'\n'), !text->isEmpty() && !text->endsWith(u'\n')))
                .arg(lines(line_ends, !original_text.isEmpty() && !original_text.endsWith('\n'))));
        return Answer::unsound;
    }
    if (m_failure) return Answer::sound;  // sound, but the text has failed: nobody keeps it
    ++section.step;
    m_step_bytes_done += section.end - section.begin;
    if (!last) {
        section.has_words = has_words(*text);
        section.stream = apertium::deformat_text(text->toUtf8(), is_last(index));
        m_ready.push_back(index);
        return Answer::sound;
    }
    section.stream.clear();
    section.translation = apertium::with_line_edges_of(input, *text);
    for (; m_joined < m_sections.size(); ++m_joined) {
        std::optional<QString>& joined = m_sections[m_joined].translation;
        if (!joined) break;
        m_translation += *joined;
        joined.reset();
    }
    return Answer::sound;
}

void ApertiumTextRun::fail(const QString& description) {
    if (!m_failure) m_failure.emplace(u"Apertium could not translate the text. "_s + description);
}

QString ApertiumTextRun::take_translation() {
    if (m_failure) throw *m_failure;
    Q_ASSERT(finished());
    return std::move(m_translation);
}
