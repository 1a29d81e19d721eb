// SPDX-License-Identifier: MIT
#include "engines/embedded_apertium.h"

#include "apertium/format/sections.h"
#include "apertium/judging/detector_blind_spots.h"
#include "apertium/judging/judge.h"
#include "apertium/judging/language_codes.h"
#include "apertium/running/dispatcher.h"
#include "apertium/running/readers.h"
#include "language_detector.h"
#include "words.h"

#include <QDir>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString service_name = u"Apertium"_s;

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
    const auto ahead = std::find_if(m_ahead.begin(), m_ahead.end(), [&](const Ahead& each) {
        return each.target_language == target_language && each.text == text;
    });
    if (ahead == m_ahead.end()) return finish(start(std::move(text), target_language));
    Outcome outcome = std::move(ahead->outcome);
    m_ahead.erase(ahead);
    return finish(std::move(outcome));
}

QString EmbeddedApertiumClient::translate_through(QString text, const QString& pair) {
    const std::vector<apertium::Mode> modes = installed_modes();
    const auto mode = std::ranges::find(modes, pair, &apertium::Mode::name);
    if (mode == modes.end()) {
        throw TranslationFailure(u"The %1 pair is not installed in “%2”."_s.arg(
            pair, QDir::toNativeSeparators(apertium::modes_folder(m_settings.data_folder))));
    }
    if (!words::any_in(text)) return text;
    return m_dispatcher->wait(start_through(std::exchange(text, QString()).toUtf8(), {*mode}));
}

void EmbeddedApertiumClient::translate_ahead(const QString& text, const QString& target_language) {
    try {
        m_ahead.push_back({text, target_language, start(text, target_language)});
    } catch (const TranslationFailure& failure) {
        m_ahead.push_back({text, target_language, failure});
    }
}

void EmbeddedApertiumClient::forget_ahead() {
    for (const Ahead& ahead : m_ahead) {
        if (const RunId* run = std::get_if<RunId>(&ahead.outcome)) m_dispatcher->drop(*run);
    }
    m_ahead.clear();
}

QString EmbeddedApertiumClient::finish(Outcome outcome) {
    if (const RunId* run = std::get_if<RunId>(&outcome))
        return m_dispatcher->wait(*run,
                                  [this](qint64 done, qint64 all) { report_progress(done, all); });
    if (const auto* failure = std::get_if<TranslationFailure>(&outcome)) throw *failure;
    return std::get<QString>(std::move(outcome));
}

std::vector<apertium::Mode> EmbeddedApertiumClient::route(const QString& text,
                                                          const QString& target_language) {
    const Language& target = target_in(languages(), target_language);
    if (!words::any_in(text)) return {};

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

EmbeddedApertiumClient::Outcome EmbeddedApertiumClient::start(QString text,
                                                              const QString& target_language) {
    const std::vector<apertium::Mode> route = this->route(text, target_language);
    if (route.empty()) return text;  // already in the target language, or no words
    // Kept as UTF-8, the text costs half as much memory while its translation grows; the
    // conversion is its own statement so that the original is freed before the work starts.
    QByteArray utf8 = std::exchange(text, QString()).toUtf8();
    return start_through(std::move(utf8), route);
}

EmbeddedApertiumClient::RunId EmbeddedApertiumClient::start_through(
    QByteArray utf8, const std::vector<apertium::Mode>& route) {
    // Where the text is cut depends on the text alone, never on the pipelines, so that the
    // translation is the same on every machine.
    const std::vector<qsizetype> ends = section_ends(utf8, route.front().source);
    return m_dispatcher->start(std::move(utf8), ends, route);
}
