// SPDX-License-Identifier: MIT
#include "apertium/text_run.h"

#include "apertium/pipeline.h"
#include "apertium/txt_format.h"
#include "plain_text.h"

using namespace Qt::StringLiterals;

ApertiumTextRun::ApertiumTextRun(const QByteArray& utf8, const std::vector<qsizetype>& section_ends,
                                 const std::vector<apertium::Mode>& route,
                                 PipelineWithRoom pipeline_with_room, TimeLimit time_limit)
    : m_utf8(utf8),
      m_route(route),
      m_pipeline_with_room(std::move(pipeline_with_room)),
      m_time_limit(std::move(time_limit)) {
    qsizetype begin = 0;
    for (qsizetype end : section_ends) {
        m_ready.push_back(m_sections.size());
        m_sections.push_back({begin, end, 0, {}, std::nullopt});
        begin = end;
    }
    m_translation.reserve(utf8.size());
}

QString ApertiumTextRun::run() {
    dispatch();
    if (!m_failure && m_joined < m_sections.size()) m_loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (m_failure) throw *m_failure;
    if (m_joined < m_sections.size())
        throw TranslationFailure(u"The translation was interrupted."_s);
    return std::move(m_translation);
}

QByteArrayView ApertiumTextRun::original(const Section& section) const {
    return QByteArrayView(m_utf8).sliced(section.begin, section.end - section.begin);
}

void ApertiumTextRun::dispatch() {
    for (auto it = m_ready.begin(); !m_failure && it != m_ready.end();) {
        Section& section = m_sections[*it];
        ApertiumPipeline* pipeline = m_pipeline_with_room(m_route[section.step]);
        if (!pipeline) {
            ++it;
            continue;
        }
        if (m_in_pipeline.try_emplace(pipeline).second) {
            connect(pipeline, &ApertiumPipeline::translated, this,
                    [this, pipeline](const QByteArray& stream) { take(pipeline, stream); });
            connect(pipeline, &ApertiumPipeline::failed, this, &ApertiumTextRun::fail);
        }
        if (section.step == 0) section.stream = apertium::deformat_text(original(section));
        m_in_pipeline[pipeline].push_back(*it);
        const qsizetype bytes = section.stream.size();
        pipeline->submit(std::exchange(section.stream, QByteArray()), m_time_limit(bytes));
        it = m_ready.erase(it);
    }
}

void ApertiumTextRun::take(ApertiumPipeline* pipeline, const QByteArray& stream) {
    const size_t index = m_in_pipeline[pipeline].front();
    m_in_pipeline[pipeline].pop_front();
    Section& section = m_sections[index];
    std::optional<QString> text = apertium::reformat_text(stream);
    if (!text) {
        return fail(u"The %1 pair gave a translation that is not UTF-8 text."_s.arg(
            m_route[section.step].name));
    }
    if (++section.step < m_route.size()) {
        section.stream = apertium::deformat_text(text->toUtf8());
        m_ready.push_back(index);
    } else {
        const QString input = decode_utf8_strictly(original(section)).value_or(QString());
        section.translation = apertium::with_line_edges_of(input, *text);
    }
    for (; m_joined < m_sections.size() && m_sections[m_joined].translation; ++m_joined) {
        m_translation += *m_sections[m_joined].translation;
        m_sections[m_joined].translation.reset();
    }
    if (m_joined == m_sections.size()) return m_loop.quit();
    dispatch();
}

void ApertiumTextRun::fail(const QString& description) {
    if (!m_failure) m_failure.emplace(u"Apertium could not translate the text. "_s + description);
    m_loop.quit();
}
