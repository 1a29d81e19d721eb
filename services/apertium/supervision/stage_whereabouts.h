// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <functional>

namespace apertium {

// What each stage of the process's chains is doing (loading its data, holding a text), told as it
// changes to whoever listens. The engine worker passes it on to the program, which so knows, when
// the worker ends unasked, which pair and which of its stages the text was in. Nobody listens in
// any other process, and then telling costs next to nothing.
class StageWhereabouts {
public:
    using Key = quint64;

    struct Place {
        QString pair;   // the mode, "eng-spa"
        QString stage;  // the program, "apertium-tagger"
        bool loading = false;
        bool holding = false;  // a text
    };
    // Told of a stage's place each time it changes, on the thread that changed it; a stage that
    // neither loads nor holds a text is done with (for now, or for good).
    using Listener = std::function<void(Key, const Place&)>;

    // Once, before any chain starts.
    static void listen(Listener listener);

    // A stage of pair, which then neither loads nor holds a text; its key for what follows.
    static Key enter(const QString& pair, const QString& stage);
    static void loading(Key key, bool loading);
    static void holding(Key key, bool holding);
    // The stage has gone.
    static void leave(Key key);
};

}  // namespace apertium
