// SPDX-License-Identifier: MIT
#pragma once

// One engine worker for every pair (as the program runs them) against a worker for each pair of
// a route: English texts into Catalan, through eng-spa and then spa-cat. Prints the time and the
// memory of the program's process tree, each as a ratio to the one worker's.
void worker_per_pair();

// What the worker's protocol costs a small file: the same texts through a pair that gives them
// back, in the worker and in this process.
void worker_protocol_cost();
