// SPDX-License-Identifier: MIT
#include "apertium/judging/readers.h"

#include "apertium/judging/routes.h"
#include "apertium/running/pipeline.h"
#include "apertium/running/txt_format.h"
#include "failure.h"

#include <QEventLoop>
#include <QFileInfo>
#include <functional>

using namespace Qt::StringLiterals;

namespace apertium {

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

ApertiumReaders::ApertiumReaders(const PipelineWatch::Limits& limits) : m_limits(limits) {}

ApertiumReaders::~ApertiumReaders() = default;

std::vector<std::optional<QStringList>> ApertiumReaders::unknown_words(
    const std::vector<Language>& languages, const QString& sample) {
    // Without the text's own asterisks, which would read as Apertium's marks.
    const QByteArray stream = apertium::deformat_text(QString(sample).remove(u'*').toUtf8());
    std::vector<std::optional<QStringList>> unknown(languages.size());
    std::vector<size_t> from(languages.size(), 0);  // the pair each language is read with
    // Each language is waited for once: an analyser that answers and then fails has answered.
    std::vector<char> awaited(languages.size(), false);
    size_t waiting = 0;
    QEventLoop loop;
    QObject call;  // the connections of this call, gone with it

    std::function<void(size_t)> read = [&](size_t index) {
        const QString& code = languages[index].code;
        ApertiumPipeline* analyser = analyser_for(languages[index], from[index]);
        if (!analyser) return;  // none of its pairs' analysers runs: the language is left out
        awaited[index] = true;
        ++waiting;
        connect(analyser, &ApertiumPipeline::answered, &call,
                [&, index, whole = m_held[code].whole](const QByteArray& output) {
                    if (!awaited[index]) return;
                    unknown[index] = whole
                                         ? apertium::marked_unknown_words(
                                               apertium::reformat_text(output).value_or(QString()))
                                         : apertium::unknown_words_in(output);
                    awaited[index] = false;
                    if (--waiting == 0) loop.quit();
                });
        // Connected before the text goes in: a pipeline that cannot start fails right there.
        connect(analyser, &ApertiumPipeline::broke_down, &call, [&, index, code, analyser] {
            if (const auto held = m_held.find(code);
                held != m_held.end() && held->second.analyser.get() == analyser) {
                retire(std::move(held->second.analyser));
                m_held.erase(held);
            }
            if (!awaited[index]) return;
            awaited[index] = false;
            --waiting;
            ++from[index];
            read(index);  // the next pair's analyser, waited for in its place
            if (waiting == 0) loop.quit();
        });
        analyser->submit(stream);
    };
    for (size_t i = 0; i < languages.size(); ++i) read(i);
    if (waiting > 0) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (waiting > 0) {
        // Ended from outside: what the analysers still hold would answer the next call.
        for (auto& [code, held] : m_held) retire(std::move(held.analyser));
        m_held.clear();
        throw TranslationFailure(u"The translation was interrupted."_s);
    }
    return unknown;
}

ApertiumPipeline* ApertiumReaders::analyser_for(const Language& language, size_t& first) {
    for (; first < language.pairs.size(); ++first) {
        const apertium::Mode& pair = language.pairs[first];
        const QDateTime modified = QFileInfo(pair.path).lastModified();
        if (const auto held = m_held.find(language.code); held != m_held.end()) {
            if (held->second.pair == pair.name && held->second.modified == modified &&
                !held->second.analyser->out_of_service() && held->second.analyser->pending() == 0)
                return held->second.analyser.get();
            retire(std::move(held->second.analyser));
            m_held.erase(held);
        }
        QList<QStringList> stages;
        try {
            // Unknown words marked, for a pair whose analyser is not a program of its own.
            stages = apertium::read_pipeline(pair, u"-g"_s);
        } catch (const TranslationFailure&) {
            continue;  // a pair that cannot be read is left out of the judging
        }
        const QList<QStringList> analyser_stages = apertium::analyser_of(stages);
        const bool whole = analyser_stages.isEmpty();
        auto analyser = std::make_unique<ApertiumPipeline>(
            pair.name, whole ? stages : analyser_stages, m_limits);
        ApertiumPipeline* started = analyser.get();
        m_held[language.code] = {pair.name, modified, whole, std::move(analyser)};
        return started;
    }
    return nullptr;
}

void ApertiumReaders::keep_only(const QStringList& codes) {
    for (auto held = m_held.begin(); held != m_held.end();) {
        if (codes.contains(held->first)) {
            ++held;
        } else {
            retire(std::move(held->second.analyser));
            held = m_held.erase(held);
        }
    }
}

void ApertiumReaders::retire(std::unique_ptr<ApertiumPipeline> analyser) {
    // Nothing more of it reaches us; it may be in the middle of telling us something, so it
    // goes once that is done, or with us.
    analyser->shut_down();
    ApertiumPipeline* retired = analyser.release();
    retired->setParent(this);
    retired->deleteLater();
}
