// SPDX-License-Identifier: MIT
#include "apertium/running/readers.h"

#include "apertium/chain/chain_commands.h"
#include "apertium/format/txt_format.h"
#include "apertium/judging/routes.h"
#include "apertium/judging/unknown_words.h"
#include "failure.h"

#include <QEventLoop>
#include <QFileInfo>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

ApertiumReaders::ApertiumReaders(const StageWatch::Limits& limits, qint64 memory_bound)
    : m_limits(limits), m_memory_bound(memory_bound) {}

ApertiumReaders::~ApertiumReaders() = default;

std::vector<std::optional<QStringList>> ApertiumReaders::unknown_words(
    const std::vector<apertium::Mode>& modes, const QStringList& languages, const QString& sample) {
    std::vector<apertium::Pair> pairs;
    pairs.reserve(modes.size());
    for (const apertium::Mode& mode : modes) pairs.push_back({mode.source, mode.target});
    std::vector<Language> readers;
    readers.reserve(static_cast<size_t>(languages.size()));
    for (const QString& source : languages) {
        Language& language = readers.emplace_back();
        language.code = source;
        for (const size_t pair : apertium::pairs_from(pairs, source))
            language.pairs.push_back(modes[pair]);
    }
    return unknown_words(readers, sample);
}

std::vector<std::optional<QStringList>> ApertiumReaders::unknown_words(
    const std::vector<Language>& languages, const QString& sample) {
    using apertium::Chain;
    // Without the text's own asterisks, which would read as Apertium's marks.
    const QByteArray utf8 = QString(sample).remove(u'*').toUtf8();
    std::vector<std::optional<QStringList>> unknown(languages.size());
    std::vector<size_t> from(languages.size(), 0);  // the pair each language is read with
    std::map<Chain::TextId, size_t> reading;        // the language each text is read in
    QEventLoop loop;
    QObject call;  // the connections of this call, gone with it

    std::function<void(size_t)> read = [&](size_t index) {
        Chain* analyser = analyser_for(languages[index], from[index]);
        if (!analyser) return;  // none of its pairs' analysers runs: the language is left out
        const Chain::TextId id = m_next_text++;
        reading[id] = index;
        // Should it fail, the next pair's analyser reads the text in its place.
        const auto next_pair = [&, index, id] {
            if (reading.erase(id) == 0) return;
            retire(languages[index].code);
            ++from[index];
            read(index);
            if (reading.empty()) loop.quit();
        };
        connect(analyser, &Chain::answered, &call,
                [&, index, id](Chain::TextId text, const QByteArray& stream, bool whole) {
                    if (text != id || reading.erase(id) == 0) return;
                    unknown[index] = whole
                                         ? apertium::marked_unknown_words(
                                               apertium::reformat_text(stream).value_or(QString()))
                                         : apertium::unknown_words_in(stream);
                    if (reading.empty()) loop.quit();
                });
        connect(analyser, &Chain::failed, &call, [id, next_pair](Chain::TextId text) {
            if (text == id) next_pair();
        });
        connect(analyser, &Chain::handed_back, &call,
                [id, next_pair](const std::vector<Chain::TextId>& texts) {
                    if (std::find(texts.begin(), texts.end(), id) != texts.end()) next_pair();
                });
        analyser->submit(id, utf8, {utf8.size()}, Chain::Answer::stream);
    };
    for (size_t i = 0; i < languages.size(); ++i) read(i);
    if (!reading.empty()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!reading.empty()) {
        // Ended from outside: what the analysers still hold would answer the next call.
        for (auto held = m_held.begin(); held != m_held.end();)
            retire(QString((held++)->first));  // a copy: the entry goes
        throw TranslationFailure(u"The translation was interrupted."_s);
    }
    return unknown;
}

apertium::Chain* ApertiumReaders::analyser_for(const Language& language, size_t first) {
    if (first >= language.pairs.size()) return nullptr;
    const apertium::Mode& pair = language.pairs[first];
    const QDateTime modified = QFileInfo(pair.path).lastModified();
    if (const auto held = m_held.find(language.code); held != m_held.end()) {
        const apertium::Chain& analyser = *held->second.analyser;
        if (held->second.pair == pair.name && held->second.modified == modified &&
            !analyser.retiring() && analyser.holding() == 0) {
            held->second.last_used = ++m_uses;
            return held->second.analyser.get();
        }
        retire(language.code);
    }
    // Unknown words marked, for a pair whose analyser is not a stage of its own.
    auto analyser =
        std::make_unique<apertium::Chain>(apertium::Chain::Plan{pair, u"-g"_s, true}, m_limits);
    apertium::Chain* started = analyser.get();
    m_held[language.code] = {pair.name, modified, std::move(analyser), estimated_memory(pair),
                             ++m_uses};
    return started;
}

void ApertiumReaders::make_room(const QStringList& wanted) {
    while (memory() > m_memory_bound) {
        const auto oldest =
            std::min_element(m_held.begin(), m_held.end(), [&](const auto& one, const auto& other) {
                // Those wanted last of all: they are never the oldest while another is there.
                const bool one_wanted = wanted.contains(one.first);
                const bool other_wanted = wanted.contains(other.first);
                if (one_wanted != other_wanted) return other_wanted;
                return one.second.last_used < other.second.last_used;
            });
        if (oldest == m_held.end() || wanted.contains(oldest->first)) return;
        retire(QString(oldest->first));  // a copy: the entry goes
    }
}

qint64 ApertiumReaders::memory() const {
    qint64 sum = 0;
    for (const auto& [code, held] : m_held) sum += held.memory;
    return sum;
}

qint64 ApertiumReaders::estimated_memory(const apertium::Mode& pair) {
    constexpr qint64 per_data_byte = 40;
    qint64 data = 0;
    try {
        for (const QStringList& command :
             apertium::commands_of(apertium::Chain::Plan{pair, u"-g"_s, true}).commands) {
            for (const QString& argument : command) {
                const QFileInfo file(argument);
                if (file.isAbsolute() && file.isFile()) data += file.size();
            }
        }
    } catch (const TranslationFailure&) {
        return 0;  // a mode that cannot be read starts no analyser to keep
    }
    return data * per_data_byte;
}

void ApertiumReaders::retire(const QString& code) {
    const auto held = m_held.find(code);
    if (held == m_held.end()) return;
    // It may be in the middle of telling us something, so it goes once that is done.
    apertium::Chain* analyser = held->second.analyser.release();
    analyser->disconnect(this);
    analyser->deleteLater();
    m_held.erase(held);
}
