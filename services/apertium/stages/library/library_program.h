// SPDX-License-Identifier: MIT
#pragma once

#include <unicode/ustdio.h>
#include <QString>

namespace apertium {

// One of Apertium's programs, run through its library on a stage's thread: loaded once, it then
// answers every text the stage is given, each ended by a NUL, until its input ends.
class LibraryProgram {
public:
    virtual ~LibraryProgram() = default;

    // The program it stands for, as messages name it ("lt-proc").
    virtual QString name() const = 0;

    // Reads its data files. Throws std::exception, saying why, when it cannot.
    virtual void load() = 0;

    // Answers what comes in on input_fd (which it takes over) on output, until the input ends.
    // Throws std::exception when the stream is not one it can read.
    virtual void run(int input_fd, UFILE* output) = 0;

    // Called while it holds no text, before the next one goes in: it puts back what the text
    // before may have changed that the next must not see.
    virtual void before_text() {}

    // Whether it touches state that every program of its kind in this process shares.
    virtual bool shares_process_state() const { return false; }
};

}  // namespace apertium
