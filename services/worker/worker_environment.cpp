// SPDX-License-Identifier: MIT
#include "worker/worker_environment.h"

using namespace Qt::StringLiterals;

namespace worker {

namespace {

// Enough for what a stage frees as it goes from one token to the next.
const QString tcache_count = u"glibc.malloc.tcache_count"_s;
constexpr int blocks_kept_a_size = 256;

}  // namespace

QProcessEnvironment environment_for_worker(QProcessEnvironment environment) {
    const QString tunables = environment.value(u"GLIBC_TUNABLES"_s);
    if (tunables.contains(tcache_count)) return environment;
    const QString ours = u"%1=%2"_s.arg(tcache_count).arg(blocks_kept_a_size);
    environment.insert(u"GLIBC_TUNABLES"_s, tunables.isEmpty() ? ours : tunables + u':' + ours);
    return environment;
}

}  // namespace worker
