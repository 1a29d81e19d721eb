// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/mode.h"
#include "failure.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

// One text on its way through a route of Apertium pairs, cut into sections: which section goes
// into which pair next, and the translations joined in order as they come back. It starts no
// program itself: whoever holds the pipelines hands it their answers.
class ApertiumTextRun {
public:
    // utf8 is cut at section_ends (each section's end, in order).
    ApertiumTextRun(QByteArray utf8, const std::vector<qsizetype>& section_ends,
                    std::vector<apertium::Mode> route);

    // A section that waits for a pipeline of the pair mode_of() names, oldest first.
    std::optional<size_t> next_ready() const;
    const apertium::Mode& mode_of(size_t section) const;
    bool is_last(size_t section) const { return section + 1 == m_sections.size(); }
    // The section in the pair's stream format, now that it goes into a pipeline.
    QByteArray hand_out(size_t section);
    // A section handed out whose pipeline was retired before it answered: it waits for another.
    void hand_back(size_t section);

    // Whether an answer could be the translation of its section: when not, the pipeline that
    // gave it went wrong.
    enum class Answer { sound, unsound };
    // What the pipeline gave for a section handed out; it goes on to the route's next pair, or
    // is done. An unsound answer fails the text. Answers are checked also once the text has
    // failed, and then kept by nobody.
    Answer take(size_t index, const QByteArray& stream);
    void fail(const QString& description);

    bool finished() const { return m_failure || m_joined == m_sections.size(); }
    // How much of the text has come through, as its UTF-8 bytes: each section counts as it
    // comes out of each pair of the route.
    qint64 bytes_done() const {
        return m_step_bytes_done / std::max<qsizetype>(1, std::ssize(m_route));
    }
    qint64 bytes_total() const { return m_utf8.size(); }
    // The translation with the input's layout; throws TranslationFailure when the run failed.
    QString take_translation();

private:
    struct Section {
        qsizetype begin;
        qsizetype end;
        size_t step = 0;         // the pair of the route it goes through next
        bool has_words = false;  // what it goes into that pair with has words
        QByteArray stream;       // what that pair's pipeline takes, once it goes on from the first
        std::optional<QString> translation;
    };

    QByteArrayView original(const Section& section) const;

    QByteArray m_utf8;
    std::vector<apertium::Mode> m_route;
    std::vector<Section> m_sections;
    std::deque<size_t> m_ready;  // sections waiting for a pipeline
    QString m_translation;
    size_t m_joined = 0;           // sections whose translation is in m_translation
    qint64 m_step_bytes_done = 0;  // sections' bytes, once for each pair they came out of
    std::optional<TranslationFailure> m_failure;
};
