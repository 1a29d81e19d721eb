// SPDX-License-Identifier: MIT
#include "engines/neural.h"

#include "apertium/judging/judge.h"
#include "apertium/judging/language_codes.h"
#include "apertium/mode.h"
#include "apertium/running/readers.h"
#include "language_detector.h"
#include "neural/engine/in_process_engine.h"
#include "words.h"

#include <unistd.h>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString neural_engine_name = u"the neural engine"_s;

// The models kept loaded may take a third of the machine's memory: room for a route's two
// models of the base size on a machine of 8 GB, with the rest left to the program's texts and
// the others'.
qint64 default_memory_bound() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return qint64{4} << 30;
    return static_cast<qint64>(pages) * page_size / 3;
}

int default_threads() {
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

// The language table's row of a language whatever its region or variant: the row itself when
// the table has no row of the language alone.
const Language* base_language(const Language* language) {
    const Language* base = LanguageTable::standard().find(language->code.section(u'-', 0, 0));
    return base ? base : language;
}

QString apertium_code(const QString& iso_code) {
    const Language* language = LanguageTable::standard().find(iso_code);
    return language ? apertium::code_of(*language) : iso_code;
}

QString name_of(const QString& iso_code) {
    return apertium::display_name(apertium_code(iso_code));
}

// "English, French and German"
QString listed(QStringList names) {
    names.sort();
    if (names.size() < 2) return names.join(QString());
    const QString last = names.takeLast();
    return names.join(u", "_s) + u" and "_s + last;
}

}  // namespace

NeuralClient::NeuralClient(NeuralSettings settings, std::unique_ptr<neural::NeuralEngine> engine)
    : m_settings(std::move(settings)),
      m_relay(std::make_unique<QObject>()),
      m_readers(std::make_unique<ApertiumReaders>(m_settings.apertium.watch_limits(),
                                                  m_settings.apertium.judging_memory)),
      m_engine(std::move(engine)) {
    if (m_settings.threads <= 0) m_settings.threads = default_threads();
    if (m_settings.memory_bound <= 0) m_settings.memory_bound = default_memory_bound();
}

NeuralClient::~NeuralClient() {
    // The engine's threads end before the relay they tell goes.
    m_engine.reset();
}

const neural::Directions& NeuralClient::directions() {
    if (!m_directions) m_directions.emplace(m_settings.size);
    return *m_directions;
}

std::vector<neural::Direction> NeuralClient::route(const QString& text,
                                                   const QString& target_language) {
    const Language& target = *base_language(&target_in(languages(), target_language));
    const neural::Directions& known = directions();
    // The directions as Apertium's judge sees pairs: by Apertium's codes.
    std::vector<apertium::Pair> pairs;
    QStringList targets;
    for (const neural::Direction& direction : known.all()) {
        pairs.push_back({apertium_code(direction.source), apertium_code(direction.target)});
        if (!targets.contains(direction.target)) targets.append(direction.target);
    }
    const QString target_code = apertium::code_of(target);
    const bool reachable = std::any_of(pairs.begin(), pairs.end(), [&](const apertium::Pair& pair) {
        return pair.target == target_code;
    });
    if (!reachable && target.code != u"en"_s) {
        QStringList names;
        for (const QString& code : targets) names.append(name_of(code));
        throw TranslationFailure(
            u"The neural engine has no model that translates into %1. Its models translate into "
            "%2; English is reached from %3, and the others from English or through it. Choose "
            "another engine for %1 with FILE_TRANSLATOR_ENGINE %4."_s.arg(
                apertium::display_name(target_code), listed(names),
                [&] {
                    QStringList sources;
                    for (const neural::Direction* direction : known.into(u"en"_s))
                        sources.append(name_of(direction->source));
                    return listed(sources);
                }(),
                see_settings()));
    }
    if (!words::any_in(text)) return {};

    // The languages' own analysers, where Apertium has pairs from them, read the text as they do
    // for Apertium; a language without one is told by the detector alone.
    const std::vector<apertium::Mode> modes =
        apertium::find_modes(apertium::modes_folder(m_settings.apertium.data_folder));
    const auto unknown_words = [&](const QStringList& sources, const QString& sample) {
        return m_readers->unknown_words(modes, sources, sample);
    };
    apertium::LanguageJudge judge(pairs, target, true, neural_engine_name, unknown_words,
                                  detect_languages);
    const std::vector<size_t> steps = judge.route(text, detect_languages(text));
    // The next file is most likely in the same language, into the same target: those analysers
    // stay loaded whatever the bound, the others while there is room.
    QStringList kept{target_code};
    if (!steps.empty()) kept.append(pairs[steps.front()].source);
    m_readers->make_room(kept);
    std::vector<neural::Direction> route;
    route.reserve(steps.size());
    for (const size_t step : steps) route.push_back(known.all()[step]);
    return route;
}

NeuralClient::Outcome NeuralClient::start(QString text, const QString& target_language) {
    std::vector<neural::Direction> steps = route(text, target_language);
    if (steps.empty()) return text;  // already in the target language, or no words
    if (!m_engine) {
        neural::EngineSettings engine;
        engine.hub = m_settings.hub;
        engine.threads = m_settings.threads;
        engine.memory_bound = m_settings.memory_bound;
        engine.precision = m_settings.precision;
        m_engine = std::make_unique<neural::InProcessEngine>(engine);
    }
    const QString language = steps.front().source;
    QObject* relay = m_relay.get();
    return m_engine->submit({std::move(text), language, std::move(steps)}, [this, relay] {
        QMetaObject::invokeMethod(
            relay,
            [this] {
                if (m_news) m_news();
            },
            Qt::QueuedConnection);
    });
}

QString NeuralClient::finish(Outcome outcome) {
    if (const auto* failure = std::get_if<TranslationFailure>(&outcome)) throw *failure;
    if (const auto* text = std::get_if<QString>(&outcome)) return *text;
    const RequestId request = std::get<RequestId>(outcome);
    neural::NeuralStatus status = m_engine->status(request);
    if (!status.finished) {
        QEventLoop loop;
        const auto tell = [&] {
            status = m_engine->status(request);
            // A download shows on its own until it is done; then the text's sentences do.
            if (status.download_total > 0) {
                report_download(status.download_done, status.download_total);
            } else {
                report_progress(status.units_done, status.units_total);
            }
            if (status.finished) loop.quit();
        };
        m_news = tell;
        const auto deaf = qScopeGuard([this] { m_news = nullptr; });
        tell();
        if (!status.finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    m_engine->drop(request);
    if (!status.finished) throw TranslationFailure(u"The translation was interrupted."_s);
    if (status.failure) throw *status.failure;
    return status.translation;
}

QString NeuralClient::translate(QString text, const QString& target_language) {
    const auto ahead = std::find_if(m_ahead.begin(), m_ahead.end(), [&](const Ahead& each) {
        return each.target_language == target_language && each.text == text;
    });
    if (ahead == m_ahead.end()) return finish(start(std::move(text), target_language));
    Outcome outcome = std::move(ahead->outcome);
    m_ahead.erase(ahead);
    return finish(std::move(outcome));
}

void NeuralClient::translate_ahead(const QString& text, const QString& target_language) {
    try {
        m_ahead.push_back({text, target_language, start(text, target_language)});
    } catch (const TranslationFailure& failure) {
        m_ahead.push_back({text, target_language, failure});
    }
}

void NeuralClient::forget_ahead() {
    for (const Ahead& ahead : m_ahead) {
        if (const RequestId* request = std::get_if<RequestId>(&ahead.outcome))
            m_engine->drop(*request);
    }
    m_ahead.clear();
}
