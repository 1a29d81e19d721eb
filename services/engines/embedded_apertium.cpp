// SPDX-License-Identifier: MIT
#include "engines/embedded_apertium.h"

#include "apertium/pipeline.h"
#include "apertium/routes.h"
#include "apertium/sections.h"
#include "apertium/text_run.h"
#include "apertium/txt_format.h"
#include "language_detector.h"

#include <QDir>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString service_name = u"Apertium"_s;

// Each pipeline gets its next text while it works on the one before, so its first programs
// never wait for its last ones.
constexpr qsizetype max_pending_per_pipeline = 2;

}  // namespace

int EmbeddedApertiumSettings::default_pipelines_per_pair() {
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

EmbeddedApertiumClient::EmbeddedApertiumClient(EmbeddedApertiumSettings settings)
    : m_settings(std::move(settings)) {
    m_settings.pipelines_per_pair = std::max(1, m_settings.pipelines_per_pair);
    m_settings.pipelines_for_long_texts = std::max(1, m_settings.pipelines_for_long_texts);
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
    const Language& target = target_in(languages(), target_language);
    if (!has_words(text)) return text;

    const std::vector<apertium::Mode> modes = installed_modes();
    std::vector<apertium::Pair> pairs;
    pairs.reserve(modes.size());
    for (const apertium::Mode& mode : modes) pairs.push_back({mode.source, mode.target});
    const auto unknown_words = [&](const apertium::Pair& pair, const QString& sample) {
        const auto mode = std::find_if(modes.begin(), modes.end(), [&](const apertium::Mode& m) {
            return m.source == pair.source && m.target == pair.target;
        });
        // Without the text's own asterisks, which would read as Apertium's marks.
        const QByteArray utf8 = QString(sample).remove(u'*').toUtf8();
        return apertium::marked_unknown_words(translate_through(utf8, {*mode}, true));
    };
    const std::vector<size_t> steps = apertium::route(pairs, text, detect_languages(text), target,
                                                      true, service_name, unknown_words);
    if (steps.empty()) return text;  // already in the target language
    std::vector<apertium::Mode> route;
    route.reserve(steps.size());
    for (size_t step : steps) route.push_back(modes[step]);
    // Kept as UTF-8, the text costs half as much memory while its translation grows; the
    // conversion is its own statement so that the original is freed before the work starts.
    const QByteArray utf8 = std::exchange(text, QString()).toUtf8();
    return translate_through(utf8, route);
}

EmbeddedApertiumClient::Pool& EmbeddedApertiumClient::pool_of(const apertium::Mode& mode,
                                                              bool marks) {
    Pool& pool = m_pools[{mode.name, marks}];
    std::erase_if(pool.pipelines, [](const auto& pipeline) { return pipeline->has_failed(); });
    if (!pool.stages.isEmpty()) return pool;

    // Apertium's own tool gives the pipeline exactly as the apertium command runs it, in
    // null-flush form.
    QProcess mode_tool;
    mode_tool.start(u"apertium-wblank-mode"_s, {u"-z"_s, mode.path});
    if (!mode_tool.waitForFinished(30'000) || mode_tool.exitStatus() != QProcess::NormalExit ||
        mode_tool.exitCode() != 0) {
        throw TranslationFailure(
            u"Apertium could not read the %1 pair's mode file (apertium-wblank-mode: %2). "
            "Check that the apertium package is installed."_s.arg(
                mode.name, mode_tool.error() == QProcess::FailedToStart
                               ? mode_tool.errorString()
                               : QString::fromUtf8(mode_tool.readAllStandardError()).trimmed()));
    }
    // Unknown words come out without Apertium's "*" marks, as apertium -u gives them, but for
    // judging a text's language.
    std::optional<QList<QStringList>> stages = apertium::parse_pipeline(
        QString::fromUtf8(mode_tool.readAllStandardOutput()), marks ? u"-g"_s : u"-n"_s);
    if (!stages) {
        throw TranslationFailure(
            u"The %1 pair's mode file “%2” holds more than a pipeline of programs, so Apertium "
            "is not run with it."_s.arg(mode.name, QDir::toNativeSeparators(mode.path)));
    }
    pool.stages = std::move(*stages);
    return pool;
}

ApertiumPipeline* EmbeddedApertiumClient::pipeline_with_room(const apertium::Mode& mode, bool marks,
                                                             int pipelines) {
    Pool& pool = pool_of(mode, marks);
    ApertiumPipeline* least_busy = nullptr;
    for (const auto& pipeline : pool.pipelines) {
        if (!pipeline->has_failed() &&
            (!least_busy || pipeline->pending() < least_busy->pending())) {
            least_busy = pipeline.get();
        }
    }
    if ((!least_busy || least_busy->pending() > 0) && std::ssize(pool.pipelines) < pipelines) {
        pool.pipelines.push_back(std::make_unique<ApertiumPipeline>(mode.name, pool.stages));
        return pool.pipelines.back().get();
    }
    return least_busy && least_busy->pending() < max_pending_per_pipeline ? least_busy : nullptr;
}

QString EmbeddedApertiumClient::translate_through(const QByteArray& utf8,
                                                  const std::vector<apertium::Mode>& route,
                                                  bool marks) {
    for (const apertium::Mode& mode : route) pool_of(mode, marks);  // fails early if broken

    const qsizetype size = utf8.size();
    const bool long_text = size > m_settings.pipelines_per_pair * max_section_bytes;
    const int pipelines =
        long_text ? std::min(m_settings.pipelines_for_long_texts, m_settings.pipelines_per_pair)
                  : m_settings.pipelines_per_pair;
    // Where the text is cut depends on the text alone, never on the pipelines, so that the
    // translation is the same on every machine.
    const std::vector<qsizetype> ends = section_ends(utf8, route.front().source);

    ApertiumTextRun run(
        utf8, ends, route,
        [&](const apertium::Mode& mode) { return pipeline_with_room(mode, marks, pipelines); },
        [this](qsizetype bytes) {
            return m_settings.base_time_limit + m_settings.time_limit_per_kib * (bytes / 1024 + 1);
        });
    try {
        return run.run();
    } catch (const TranslationFailure&) {
        // Whatever is left in these pipelines is of no use; the next text starts fresh ones.
        for (const apertium::Mode& mode : route) m_pools[{mode.name, marks}].pipelines.clear();
        throw;
    }
}
