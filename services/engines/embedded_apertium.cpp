// SPDX-License-Identifier: MIT
#include "engines/embedded_apertium.h"

#include "apertium/format/sections.h"
#include "apertium/judging/detector_blind_spots.h"
#include "apertium/judging/judge.h"
#include "apertium/judging/judging_sample.h"
#include "apertium/judging/language_codes.h"
#include "apertium/running/dispatcher.h"
#include "apertium/running/readers.h"
#include "language_detector.h"
#include "plain_text.h"
#include "words.h"

#include <QDir>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString service_name = u"Apertium"_s;

// Whether a text in UTF-8 has a word, decoded a piece at a time until one is found: a letter is
// a word, and no piece cuts into a character.
bool has_words(QByteArrayView utf8) {
    constexpr qsizetype piece_bytes = 1024 * 1024;
    QStringDecoder from_utf8 = utf8_decoder();
    for (qsizetype at = 0; at < utf8.size(); at += piece_bytes) {
        const QString piece =
            from_utf8.decode(utf8.sliced(at, std::min(piece_bytes, utf8.size() - at)));
        if (words::any_in(piece)) return true;
    }
    return false;
}

// All of a text that judging reads: the detector's start, inside which the judge takes its
// sample.
QString judged_start(QByteArrayView utf8) {
    static_assert(apertium::judging_sample_chars * 2 <= detected_chars);
    // A UTF-16 unit takes at most three bytes, and a character the cut goes into is left out.
    const qsizetype enough = 3 * detected_chars + 4;
    QString start = decode_utf8(utf8.first(std::min(utf8.size(), enough)));
    if (start.size() > detected_chars) start.truncate(detected_chars);
    return start;
}

}  // namespace

EmbeddedApertiumClient::EmbeddedApertiumClient(EmbeddedApertiumSettings settings)
    : m_settings(std::move(settings)) {
    m_settings.pipelines_per_pair = std::max(1, m_settings.pipelines_per_pair);
    m_dispatcher = std::make_unique<ApertiumDispatcher>(m_settings);
    m_readers =
        std::make_unique<ApertiumReaders>(m_settings.watch_limits(), m_settings.judging_memory);
}

EmbeddedApertiumClient::~EmbeddedApertiumClient() = default;

std::vector<apertium::Mode> EmbeddedApertiumClient::installed_modes() const {
    // Read anew for every text, so a pair installed while the program runs is found.
    const QString folder = apertium::modes_folder(m_settings.data_folder);
    std::vector<apertium::Mode> modes = apertium::find_modes(folder);
    if (modes.empty()) {
        throw TranslationFailure(
            u"No Apertium language pairs are installed in “%1”. Install one (for example "
            "“sudo apt install apertium-eng-spa”), or set FILE_TRANSLATOR_APERTIUM_DATA to the "
            "Apertium data folder that holds them %2."_s.arg(QDir::toNativeSeparators(folder),
                                                             see_settings()));
    }
    return modes;
}

QString EmbeddedApertiumClient::translate(QString text, const QString& target_language) {
    return translate_by_utf8(std::move(text), target_language);
}

QByteArray EmbeddedApertiumClient::translate_utf8(QByteArray text, const QString& target_language) {
    const auto ahead = std::find_if(m_ahead.begin(), m_ahead.end(), [&](const Ahead& each) {
        return each.target_language == target_language && each.text == text;
    });
    if (ahead == m_ahead.end()) return finish(start(std::move(text), target_language));
    Outcome outcome = std::move(ahead->outcome);
    m_ahead.erase(ahead);
    return finish(std::move(outcome));
}

QString EmbeddedApertiumClient::translate_through(QString text, const QString& pair) {
    return decode_utf8(translate_through_utf8(std::exchange(text, QString()).toUtf8(), pair));
}

QByteArray EmbeddedApertiumClient::translate_through_utf8(QByteArray text, const QString& pair) {
    const std::vector<apertium::Mode> modes = installed_modes();
    const auto mode = std::ranges::find(modes, pair, &apertium::Mode::name);
    if (mode == modes.end()) {
        throw TranslationFailure(u"The %1 pair is not installed in “%2”."_s.arg(
            pair, QDir::toNativeSeparators(apertium::modes_folder(m_settings.data_folder))));
    }
    if (!has_words(text)) return text;
    return m_dispatcher->wait(start_through(std::move(text), {*mode}));
}

void EmbeddedApertiumClient::translate_ahead(const QString& text, const QString& target_language) {
    const QByteArray utf8 = text.toUtf8();
    try {
        m_ahead.push_back({utf8, target_language, start(utf8, target_language)});
    } catch (const TranslationFailure& failure) {
        m_ahead.push_back({utf8, target_language, failure});
    }
}

void EmbeddedApertiumClient::forget_ahead() {
    for (const Ahead& ahead : m_ahead) {
        if (const RunId* run = std::get_if<RunId>(&ahead.outcome)) m_dispatcher->drop(*run);
    }
    m_ahead.clear();
}

QByteArray EmbeddedApertiumClient::finish(Outcome outcome) {
    if (const RunId* run = std::get_if<RunId>(&outcome))
        return m_dispatcher->wait(*run,
                                  [this](qint64 done, qint64 all) { report_progress(done, all); });
    if (const auto* failure = std::get_if<TranslationFailure>(&outcome)) throw *failure;
    return std::get<QByteArray>(std::move(outcome));
}

std::vector<apertium::Mode> EmbeddedApertiumClient::route(const QString& text,
                                                          const QString& target_language) {
    // An unknown target fails whatever the text.
    const Language& target = target_in(languages(), target_language);
    if (!words::any_in(text)) return {};
    return judged_route(text, target);
}

std::vector<apertium::Mode> EmbeddedApertiumClient::judged_route(const QString& text,
                                                                 const Language& target) {
    const std::vector<apertium::Mode> modes = installed_modes();
    std::vector<apertium::Pair> pairs;
    pairs.reserve(modes.size());
    for (const apertium::Mode& mode : modes) pairs.push_back({mode.source, mode.target});
    const auto unknown_words = [&](const QStringList& sources, const QString& sample) {
        return m_readers->unknown_words(modes, sources, sample);
    };
    apertium::LanguageJudge judge(pairs, target, true, service_name, unknown_words,
                                  detect_languages);
    const std::vector<size_t> steps = judge.route(text, detect_languages(text));
    // The next file is most likely in the same language, into the same target, and is read the
    // same way: those analysers stay whatever the bound, the others while there is room.
    QStringList kept;
    const QString target_code = apertium::code_of(target).section(u'_', 0, 0);
    for (const apertium::Pair& pair : pairs) {
        if (pair.source.section(u'_', 0, 0) == target_code) kept.append(pair.source);
    }
    if (!steps.empty()) {
        const QString& source = pairs[steps.front()].source;
        kept.append(source);
        kept += apertium::neighbours_the_detector_misses(pairs, source);
    }
    m_readers->make_room(kept);
    std::vector<apertium::Mode> route;
    route.reserve(steps.size());
    for (const size_t step : steps) route.push_back(modes[step]);
    return route;
}

EmbeddedApertiumClient::Outcome EmbeddedApertiumClient::start(QByteArray text,
                                                              const QString& target_language) {
    // An unknown target fails whatever the text.
    const Language& target = target_in(languages(), target_language);
    if (!has_words(text)) return text;
    // Judged on its start, decoded: the text itself stays in UTF-8, at half the memory.
    const std::vector<apertium::Mode> route = judged_route(judged_start(text), target);
    if (route.empty()) return text;  // already in the target language
    return start_through(std::move(text), route);
}

EmbeddedApertiumClient::RunId EmbeddedApertiumClient::start_through(
    QByteArray utf8, const std::vector<apertium::Mode>& route) {
    // Where the text is cut depends on the text alone, never on the pipelines, so that the
    // translation is the same on every machine.
    const std::vector<qsizetype> ends = section_ends(utf8, route.front().source);
    return m_dispatcher->start(std::move(utf8), ends, route);
}
