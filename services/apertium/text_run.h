// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/mode.h"
#include "failure.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class ApertiumPipeline;

// One text on its way through a route of Apertium pairs: its sections go into whichever
// pipelines have room, each section on to the next pair of the route when there is one, and the
// translations are joined in order as they come back. The event loop runs meanwhile, so the
// window goes on painting, but takes no input.
class ApertiumTextRun final : public QObject {
    Q_OBJECT

public:
    // A pipeline of the pair that has room for another section, or nullptr while all are full.
    using PipelineWithRoom = std::function<ApertiumPipeline*(const apertium::Mode&)>;
    // How long a pipeline may take over a section of this many bytes.
    using TimeLimit = std::function<std::chrono::milliseconds(qsizetype bytes)>;

    // utf8 is cut at section_ends (each section's end, in order).
    ApertiumTextRun(const QByteArray& utf8, const std::vector<qsizetype>& section_ends,
                    const std::vector<apertium::Mode>& route, PipelineWithRoom pipeline_with_room,
                    TimeLimit time_limit);
    Q_DISABLE_COPY_MOVE(ApertiumTextRun)

    // The translation with the input's layout. Throws TranslationFailure when a pipeline fails,
    // or when the event loop is ended from outside (the program is quitting).
    QString run();

private slots:
    void dispatch();

private:
    struct Section {
        qsizetype begin;
        qsizetype end;
        size_t step = 0;    // the pair of the route it goes through next
        QByteArray stream;  // what that pair's pipeline is to take, once it goes on from the first
        std::optional<QString> translation;
    };

    void take(ApertiumPipeline* pipeline, const QByteArray& stream);
    void fail(const QString& description);
    QByteArrayView original(const Section& section) const;

    const QByteArray& m_utf8;
    const std::vector<apertium::Mode>& m_route;
    PipelineWithRoom m_pipeline_with_room;
    TimeLimit m_time_limit;

    std::vector<Section> m_sections;
    std::deque<size_t> m_ready;  // sections waiting for a pipeline
    std::map<ApertiumPipeline*, std::deque<size_t>> m_in_pipeline;
    QString m_translation;
    size_t m_joined = 0;  // sections whose translation is in m_translation
    std::optional<TranslationFailure> m_failure;
    QEventLoop m_loop;
};
