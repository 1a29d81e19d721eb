// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/mode.h"
#include "translation_client.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

class ApertiumPipeline;

struct EmbeddedApertiumSettings {
    // Apertium's data folder, whose modes folder holds the installed pairs.
    QString data_folder = QStringLiteral("/usr/share/apertium");
    // At most this many pipelines of one pair run side by side.
    int pipelines_per_pair = default_pipelines_per_pair();
    // A long text streams through each pipeline and keeps about two cores busy in each, so it
    // takes fewer of them; more would only take turns on the same cores.
    int pipelines_for_long_texts = std::max(1, default_pipelines_per_pair() / 2);
    // How long a pipeline may take over a section before it counts as stalled: far more than
    // Apertium needs on a slow machine, with room for loading a pair's dictionaries.
    std::chrono::milliseconds base_time_limit{std::chrono::seconds(30)};
    std::chrono::milliseconds time_limit_per_kib{std::chrono::milliseconds(500)};

    // One for each core: a small text leaves cores idle in one pipeline, whose programs work
    // on it one after another. Capped, since each pipeline holds its pair's dictionaries.
    static int default_pipelines_per_pair();
};

// Apertium run inside the program: no server. It finds the installed pairs from their mode
// files, detects the text's language, and runs the pair's programs (chaining two pairs through
// a third language where no one pair reaches the target). Pipelines start at the first text
// that needs them and stay warm for the life of the client. Each text goes through Apertium's
// txt format whole; only a text over 64 KiB is cut, at paragraph or sentence ends, into sections
// that go side by side through several pipelines. The result has Apertium's words in the input's
// exact layout.
class EmbeddedApertiumClient final : public TranslationClient {
public:
    explicit EmbeddedApertiumClient(EmbeddedApertiumSettings settings);
    ~EmbeddedApertiumClient() override;
    Q_DISABLE_COPY_MOVE(EmbeddedApertiumClient)

    QString translate(QString text, const QString& target_language) override;
    const LanguageTable& languages() const override { return LanguageTable::standard(); }

private:
    struct Pool {
        QList<QStringList> stages;
        std::vector<std::unique_ptr<ApertiumPipeline>> pipelines;
    };

    std::vector<apertium::Mode> installed_modes() const;
    // Pipelines that mark unknown words ("*word") serve to judge which language a text is in.
    Pool& pool_of(const apertium::Mode& mode, bool marks);
    ApertiumPipeline* pipeline_with_room(const apertium::Mode& mode, bool marks, int pipelines);
    QString translate_through(const QByteArray& utf8, const std::vector<apertium::Mode>& route,
                              bool marks = false);

    EmbeddedApertiumSettings m_settings;
    std::map<std::pair<QString, bool>, Pool> m_pools;  // by mode name and marks
};
