// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/stages/stage_failure.h"
#include "apertium/supervision/stage_activity.h"
#include "apertium/supervision/stage_whereabouts.h"

#include <QString>
#include <optional>

namespace apertium {

// One step of a pair's chain: one of Apertium's programs, run through its library on a thread of
// its own or as a process. It reads the texts the chain writes into its input and writes its
// answer to each, ended by a NUL, into its output; the chain holds both ends, so it knows which
// text the stage holds at every moment.
class Stage {
public:
    virtual ~Stage() = default;

    // The program, as messages name it ("apertium-tagger", "stage.sh").
    virtual QString name() const = 0;

    // Where it tells, while it loads its data in this process, that it does (see
    // StageWhereabouts); before start(). A stage that loads in a process of its own never tells.
    virtual void report_loading_as(StageWhereabouts::Key key) { Q_UNUSED(key); }

    // Starts it reading input_fd and writing output_fd, which it takes over. Throws
    // StageFailure when it cannot start.
    virtual void start(int input_fd, int output_fd) = 0;

    // Before a text goes in, the stage holding none: it puts back whatever the text before may
    // have changed that the next must not see.
    virtual void before_text() {}

    // Whether it must be started afresh for each text: a program that learns from what it reads
    // (Apertium's tagger, run as a program) would take each text by the ones before it.
    virtual bool fresh_for_each_text() const { return false; }

    // Whether it touches state that every stage of its kind in the program shares, so that only
    // one of them may hold a text at a time.
    virtual bool shares_process_state() const { return false; }

    // Whether its input ending in the middle of a text ends the whole process it runs in (a
    // program run through its library calls exit() there), rather than only the stage.
    virtual bool exits_on_a_cut_stream() const { return false; }

    virtual StageActivity activity() const = 0;
    // The processor time it has used, where that is known: activity()'s, or a cheaper reading of
    // the same clock.
    virtual std::optional<std::chrono::milliseconds> cpu_time() const {
        return activity().cpu_time;
    }
    // Of that, what it used on texts: loading its data left out where it can tell.
    virtual std::optional<std::chrono::microseconds> work_time() const { return cpu_time(); }

    // How it ended, once it has: "crashed", "stopped with exit code 3", "failed: …". nullopt
    // while it runs.
    virtual std::optional<QString> ended() = 0;

    // The last line it wrote to its error stream, or the error it gave; empty when none.
    virtual QString last_said() const = 0;

    // A descriptor that becomes readable when the stage has something to say on its error stream
    // or has ended, for the chain to wait on; -1 when there is none.
    virtual int event_fd() const { return -1; }
    // Reads what that descriptor has.
    virtual void take_events() {}

    // Ends it for good, once its input has ended: what it holds is dropped.
    virtual void stop() = 0;
    // Ends it for good with its input left open: it waits for more for ever, in vain.
    virtual void leave_waiting() { stop(); }
};

}  // namespace apertium
