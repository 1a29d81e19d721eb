// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The choosers and message boxes the program shows, behind a seam so a test can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Existing text files chosen by the user, in the chooser's order; empty when cancelled.
    // Paths use "/" between components on every platform.
    virtual QStringList choose_input_files() = 0;
    // A folder chosen by the user; empty when cancelled.
    virtual QString choose_output_folder() = 0;

    // Modal boxes that return when the user closes them.
    virtual void show_error(const QString& title, const QString& text) = 0;
    virtual void show_information(const QString& title, const QString& text) = 0;
};
