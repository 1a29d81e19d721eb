// SPDX-License-Identifier: MIT
#include "worker_split.h"

#include "bench_timing.h"
#include "engines/embedded_apertium.h"
#include "english_text.h"
#include "process_tree.h"
#include "worker/worker_client.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// An Apertium data folder holding only the installed pairs named, or a pair of the bench's own.
struct PairsFolder {
    PairsFolder() { QDir(dir.path()).mkdir(u"modes"_s); }
    explicit PairsFolder(const QStringList& modes) {
        QDir(dir.path()).mkdir(u"modes"_s);
        for (const QString& mode : modes) {
            const QString file = u"/modes/"_s + mode + u".mode"_s;
            if (!QFile::copy(u"/usr/share/apertium"_s + file, dir.path() + file))
                qFatal("cannot copy the %s pair", qPrintable(mode));
        }
    }
    ClientSettings engine() const {
        ClientSettings settings;
        settings.engine = u"apertium"_s;
        settings.apertium.data_folder = dir.path();
        return settings;
    }
    QTemporaryDir dir;
};

struct Cost {
    double seconds = 0;
    double mib = 0;  // the process tree's, with its workers warm, after the texts
};

// Every text through translate, the workers started afresh; the median of three rounds.
Cost cost_of(const std::function<void(const QString&)>& translate_one, const QStringList& texts,
             const std::function<void()>& restart) {
    std::vector<double> seconds;
    double mib = 0;
    for (int round = 0; round < 3; ++round) {
        restart();
        const auto start = Clock::now();
        for (const QString& text : texts) translate_one(text);
        seconds.push_back(seconds_since(start));
        mib = std::max(mib, static_cast<double>(process_tree_now(getpid()).first) / 1024.0);
    }
    return {median(seconds), mib};
}

QString translated(TranslationClient& client, const QString& text, const QString& target) {
    try {
        return client.translate(text, target);
    } catch (const TranslationFailure& failure) {
        qFatal("%s", qPrintable(failure.description()));
    }
}

}  // namespace

void worker_per_pair() {
    QStringList texts;
    for (unsigned i = 0; i < 100; ++i) texts.append(english_text(1000 + (i * 7919) % 2000, i));
    const PairsFolder both({u"eng-spa"_s, u"spa-cat"_s});
    const PairsFolder first({u"eng-spa"_s});
    const PairsFolder second({u"spa-cat"_s});
    std::unique_ptr<WorkerClient> one;
    std::unique_ptr<WorkerClient> into_spanish;
    std::unique_ptr<WorkerClient> into_catalan;
    const Cost per_engine =
        cost_of([&](const QString& text) { translated(*one, text, u"ca"_s); }, texts,
                [&] {
                    one.reset();
                    one = std::make_unique<WorkerClient>(both.engine());
                });
    one.reset();
    const Cost per_pair = cost_of(
        [&](const QString& text) {
            translated(*into_catalan, translated(*into_spanish, text, u"es"_s), u"ca"_s);
        },
        texts,
        [&] {
            into_spanish.reset();
            into_catalan.reset();
            into_spanish = std::make_unique<WorkerClient>(first.engine());
            into_catalan = std::make_unique<WorkerClient>(second.engine());
        });
    std::printf(
        "worker_per_pair_vs_per_engine: time %.3f, memory %.3f (100 English files of 1-3 KB "
        "into Catalan through eng-spa and spa-cat: one worker %.2f s, %.0f MiB; a worker a pair "
        "%.2f s, %.0f MiB)\n",
        per_pair.seconds / per_engine.seconds, per_pair.mib / per_engine.mib, per_engine.seconds,
        per_engine.mib, per_pair.seconds, per_pair.mib);
}

void worker_protocol_cost() {
    // A pair that gives the text back as it is: what is left is the engine's own handling of a
    // text, in this process or in the worker, and the frames to the worker and back.
    PairsFolder echo;
    const QString program = echo.dir.filePath(u"echo"_s);
    QFile script(program);
    QFile mode(echo.dir.filePath(u"modes/eng-spa.mode"_s));
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\nexec cat\n") < 0 ||
        !script.setPermissions(script.permissions() | QFile::ExeOwner) ||
        !mode.open(QIODevice::WriteOnly) || mode.write(program.toUtf8() + "\n") < 0)
        qFatal("cannot write the echo pair");
    script.close();
    mode.close();
    QStringList texts;
    for (unsigned i = 0; i < 200; ++i) texts.append(english_text(1000 + (i * 7919) % 2000, i));
    WorkerClient worker(echo.engine());
    EmbeddedApertiumClient inside(echo.engine().apertium);
    const auto seconds = [&](TranslationClient& client) {
        std::vector<double> rounds;
        for (int round = 0; round < 6; ++round) {
            const auto start = Clock::now();
            for (const QString& text : texts) translated(client, text, u"es"_s);
            rounds.push_back(seconds_since(start));
        }
        rounds.erase(rounds.begin());  // the one that starts the engine
        return median(rounds);
    };
    const double in_worker = seconds(worker);
    const double in_process = seconds(inside);
    const double files = static_cast<double>(texts.size());
    std::printf(
        "worker_protocol_ms_per_file: %.3f (200 files of 1-3 KB through a pair that gives them "
        "back: %.3f ms a file in the worker, %.3f in this process)\n",
        (in_worker - in_process) * 1000.0 / files, in_worker * 1000.0 / files,
        in_process * 1000.0 / files);
}
