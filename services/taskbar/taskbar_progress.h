// SPDX-License-Identifier: MIT
#pragma once

// The progress of long work, shown on the program's entry in the desktop's task bar or dock.
class TaskbarProgress {
public:
    virtual ~TaskbarProgress() = default;

    // Shows the entry's progress at fraction, from 0 to 1, of the work.
    virtual void show_progress(double fraction) = 0;
    // Takes the progress off the entry.
    virtual void hide_progress() = 0;
};
