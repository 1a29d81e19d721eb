// SPDX-License-Identifier: MIT
#pragma once

#include <QProcessEnvironment>

namespace worker {

// The environment the engine worker starts in: the program's own, with the C library's
// allocator told to keep more of the small blocks each thread frees (GLIBC_TUNABLES), unless the
// user has said how many. Apertium's programs allocate and free small strings for every token;
// in their own processes each is alone and the allocator takes no lock, but in the worker each
// runs on a thread beside the others, and every block beyond the thread's cache of seven a size
// goes back through the arena they share: 5-9 % of the processor time on a long file.
QProcessEnvironment environment_for_worker(QProcessEnvironment environment);

}  // namespace worker
