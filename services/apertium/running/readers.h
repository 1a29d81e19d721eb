// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain.h"
#include "apertium/mode.h"
#include "apertium/supervision/stage_watch.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The languages' own analysers, to tell which language a text is in: the first stages of a pair
// from that language, up to the one that looks each word up in its dictionary, run inside the
// program like any chain. One per language, not one per pair, loaded only when a text is to be
// read with it, and kept for the texts after it: a batch of short files would otherwise load and
// free the same dictionaries for each. Only past a bound on their memory do the analysers used
// longest ago go, never those the next text will likely need.
class ApertiumReaders final : public QObject {
    Q_OBJECT

public:
    // A language to read with, by Apertium's code ("spa"), and the pairs from it, the one whose
    // analyser to use first: should one not run, the next one's is used.
    struct Language {
        QString code;
        std::vector<apertium::Mode> pairs;
    };

    // memory_bound: what the analysers kept may take, as estimated from their data files.
    ApertiumReaders(const StageWatch::Limits& limits, qint64 memory_bound);
    ~ApertiumReaders() override;
    Q_DISABLE_COPY_MOVE(ApertiumReaders)

    // The words of sample each language does not know, read side by side, in order; nullopt for
    // a language none of whose analysers can be run. Waits with the event loop
    // running but taking no input. Throws TranslationFailure when the event loop is ended from
    // outside (the program is quitting).
    std::vector<std::optional<QStringList>> unknown_words(const std::vector<Language>& languages,
                                                          const QString& sample);

    // The same, each language read with the analysers of the pairs among modes that start from
    // it, those into Apertium's broadest languages first.
    std::vector<std::optional<QStringList>> unknown_words(const std::vector<apertium::Mode>& modes,
                                                          const QStringList& languages,
                                                          const QString& sample);

    // Ends the analysers used longest ago, other than those of wanted, while the analysers kept
    // take more than the bound.
    void make_room(const QStringList& wanted);

    // The analysers loaded now, and the memory they take, as estimated.
    qsizetype running() const { return static_cast<qsizetype>(m_held.size()); }
    qint64 memory() const;

    // What an analyser of pair takes once loaded, from the sizes of the data files it reads:
    // Apertium's transducers take about forty times their file's size in memory (measured with
    // lt-proc: 25 MB for eng-spa's 0.4 MB analyser, 248 MB for fra-oci's 5.6 MB one).
    static qint64 estimated_memory(const apertium::Mode& pair);

private:
    struct Held {
        QString pair;
        QDateTime modified;  // of the pair's mode file when its analyser started
        std::unique_ptr<apertium::Chain> analyser;
        qint64 memory = 0;      // as estimated
        quint64 last_used = 0;  // in the order of uses
    };

    // The language's analyser from its pairs, starting at pairs[first]: the one held when it is
    // of that pair and its mode file is unchanged, else a new one. Null when none is left; first
    // then tells the pair it came from.
    apertium::Chain* analyser_for(const Language& language, size_t first);
    void retire(const QString& code);

    StageWatch::Limits m_limits;
    qint64 m_memory_bound;
    quint64 m_uses = 0;
    std::map<QString, Held> m_held;  // by language
    apertium::Chain::TextId m_next_text = 1;
};
