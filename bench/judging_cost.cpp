// SPDX-License-Identifier: MIT
#include "judging_cost.h"

#include "process_tree.h"

#include "client_factory.h"
#include "engines/embedded_apertium.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Cost {
    double seconds = 0;
    double peak_mib = 0;  // the program and its children, summed
    int peak_processes = 0;
};

Cost measure(const QString& data_folder, const QString& target, const QString& file,
             bool in_worker) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    const auto start = std::chrono::steady_clock::now();
    child.start(
        QCoreApplication::applicationFilePath(),
        {u"judge-once"_s, data_folder, target, file, in_worker ? u"worker"_s : u"in-process"_s});
    if (!child.waitForStarted()) qFatal("cannot start the judging child");
    Cost cost;
    qint64 peak_kib = 0;
    while (!child.waitForFinished(5)) {
        const auto [kib, processes] = process_tree_now(child.processId());
        peak_kib = std::max(peak_kib, kib);
        cost.peak_processes = std::max(cost.peak_processes, processes);
    }
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qFatal("judging %s failed", qPrintable(file));
    cost.peak_mib = static_cast<double>(peak_kib) / 1024.0;
    return cost;
}

// The median of each figure over a few runs, after one that warms the file cache.
Cost median_cost(const QString& data_folder, const QString& target, const QString& file,
                 bool in_worker = true) {
    measure(data_folder, target, file, in_worker);
    std::vector<Cost> runs;
    for (int run = 0; run < 5; ++run) runs.push_back(measure(data_folder, target, file, in_worker));
    const auto middle = [&](auto member) {
        std::vector<double> values;
        for (const Cost& run : runs) values.push_back(static_cast<double>(run.*member));
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {middle(&Cost::seconds), middle(&Cost::peak_mib),
            static_cast<int>(middle(&Cost::peak_processes))};
}

}  // namespace

int judge_once(const QString& data_folder, const QString& target, const QString& file,
               bool in_worker) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) return 2;
    ClientSettings settings;
    settings.engine = u"apertium"_s;
    settings.apertium.data_folder = data_folder;
    const std::unique_ptr<TranslationClient> client =
        in_worker ? create_translation_client(settings)
                  : std::make_unique<EmbeddedApertiumClient>(settings.apertium);
    try {
        client->translate(QString::fromUtf8(input.readAll()), target);
    } catch (const TranslationFailure& failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.description()));
        return 1;
    }
    return 0;
}

void judging_cost(const QString& four_pairs, const QString& catalogue, const QString& breton) {
    QTemporaryDir dir;
    const QString hola = dir.filePath(u"hola.txt"_s);
    QFile file(hola);
    if (!file.open(QIODevice::WriteOnly) || file.write("Hola\n") != 5) qFatal("cannot write");
    file.close();
    const Cost four = median_cost(four_pairs, u"en"_s, hola);
    const Cost all = median_cost(catalogue, u"en"_s, hola);
    // What the engine's own process adds: the same judging with the engine in the program's.
    const Cost four_inside = median_cost(four_pairs, u"en"_s, hola, false);
    const Cost all_inside = median_cost(catalogue, u"en"_s, hola, false);
    std::printf(
        "judging_worker_vs_in_process: time %.3f, memory %.3f with 4 pairs; time %.3f, memory "
        "%.3f with the catalogue (the engine in the program's own process: %.2f s, %.0f MiB; "
        "%.2f s, %.0f MiB)\n",
        four.seconds / four_inside.seconds, four.peak_mib / four_inside.peak_mib,
        all.seconds / all_inside.seconds, all.peak_mib / all_inside.peak_mib, four_inside.seconds,
        four_inside.peak_mib, all_inside.seconds, all_inside.peak_mib);
    std::printf(
        "judging_short_text: %.2f s, %.0f MiB, %d processes with 4 pairs; %.2f s, %.0f "
        "MiB, %d processes with the catalogue\n",
        four.seconds, four.peak_mib, four.peak_processes, all.seconds, all.peak_mib,
        all.peak_processes);
    std::printf("judging_short_text_time_ratio: %.2f (<= 1.25)\n", all.seconds / four.seconds);
    std::printf("judging_short_text_memory_ratio: %.2f (<= 1.25)\n", all.peak_mib / four.peak_mib);
    std::printf("judging_short_text_processes_ratio: %.2f (<= 1.25)\n",
                static_cast<double>(all.peak_processes) / four.peak_processes);
    const Cost breton_cost = median_cost(catalogue, u"fr"_s, breton);
    std::printf("judging_breton_2kb_into_french: %.2f s, %d processes at once\n",
                breton_cost.seconds, breton_cost.peak_processes);
    std::printf("judging_breton_2kb_peak_mib: %.0f (<= 1536)\n", breton_cost.peak_mib);
    std::fflush(stdout);
}
