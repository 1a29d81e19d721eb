// SPDX-License-Identifier: MIT
#include "judging_cost.h"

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

// The resident memory (KiB) and number of the process pid and all its descendants now.
std::pair<qint64, int> tree_now(qint64 pid) {
    std::map<qint64, std::vector<qint64>> children;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 each = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(u"/proc/%1/stat"_s.arg(each));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> after_name = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        if (after_name.size() > 1) children[after_name[1].toLongLong()].push_back(each);
    }
    qint64 kib = 0;
    int processes = 0;
    std::vector<qint64> pending{pid};
    while (!pending.empty()) {
        const qint64 each = pending.back();
        pending.pop_back();
        QFile status(u"/proc/%1/status"_s.arg(each));
        if (!status.open(QIODevice::ReadOnly)) continue;
        ++processes;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                kib += line.mid(6).trimmed().split(' ').front().toLongLong();
        }
        const auto found = children.find(each);
        if (found != children.end())
            pending.insert(pending.end(), found->second.begin(), found->second.end());
    }
    return {kib, processes};
}

Cost measure(const QString& data_folder, const QString& target, const QString& file) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    const auto start = std::chrono::steady_clock::now();
    child.start(QCoreApplication::applicationFilePath(),
                {u"judge-once"_s, data_folder, target, file});
    if (!child.waitForStarted()) qFatal("cannot start the judging child");
    Cost cost;
    qint64 peak_kib = 0;
    while (!child.waitForFinished(5)) {
        const auto [kib, processes] = tree_now(child.processId());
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
Cost median_cost(const QString& data_folder, const QString& target, const QString& file) {
    measure(data_folder, target, file);
    std::vector<Cost> runs;
    for (int run = 0; run < 5; ++run) runs.push_back(measure(data_folder, target, file));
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

int judge_once(const QString& data_folder, const QString& target, const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) return 2;
    EmbeddedApertiumSettings settings;
    settings.data_folder = data_folder;
    EmbeddedApertiumClient client(settings);
    try {
        client.translate(QString::fromUtf8(input.readAll()), target);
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
