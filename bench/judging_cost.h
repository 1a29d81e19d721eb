// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Translates the text in file into target with Apertium inside the program, from the pairs in
// data_folder, in the engine worker as the program runs it or in this process; the child that
// judging_cost() measures. Returns the exit code.
int judge_once(const QString& data_folder, const QString& target, const QString& file,
               bool in_worker);

// What judging a short text's language costs with four pairs installed and with Debian's whole
// catalogue, as ratios (time, peak memory of the program and its children, processes at once),
// and the peak memory of 2 KB of Breton into French with the whole catalogue.
void judging_cost(const QString& four_pairs, const QString& catalogue, const QString& breton);
