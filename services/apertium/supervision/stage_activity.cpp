// SPDX-License-Identifier: MIT
#include "apertium/supervision/stage_activity.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

struct ProcessStat {
    char state = 'S';
    qint64 ticks = 0;  // its own and its reaped children's processor time
};

std::optional<ProcessStat> stat_of(const QString& path) {
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = stat.readAll();
    // The name, in brackets, may hold spaces; after it come state, ppid, …, utime and stime the
    // 12th and 13th, cutime and cstime the 14th and 15th.
    const QList<QByteArray> fields = line.sliced(line.lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() < 15 || fields[0].isEmpty()) return std::nullopt;
    qint64 ticks = 0;
    for (int field = 11; field <= 14; ++field) ticks += fields[field].toLongLong();
    return ProcessStat{fields[0][0], ticks};
}

// The processes pid started that are still there, as the kernel lists them for each thread.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> children;
    const QString tasks = u"/proc/%1/task"_s.arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks + u'/' + task + u"/children"_s);
        if (!list.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& child : list.readAll().simplified().split(' ')) {
            if (!child.isEmpty()) children.push_back(static_cast<pid_t>(child.toLong()));
        }
    }
    return children;
}

std::chrono::milliseconds from_ticks(qint64 ticks) {
    static const long per_second = sysconf(_SC_CLK_TCK);
    return std::chrono::milliseconds(ticks * 1000 / std::max(1L, per_second));
}

}  // namespace

std::optional<StageActivity> process_tree_activity(pid_t pid) {
    StageActivity activity;
    qint64 ticks = 0;
    std::vector<pid_t> pending{pid};
    bool any = false;
    while (!pending.empty()) {
        const pid_t each = pending.back();
        pending.pop_back();
        const std::optional<ProcessStat> stat = stat_of(u"/proc/%1/stat"_s.arg(each));
        if (!stat) continue;  // gone meanwhile: its time is its parent's now
        any = true;
        ticks += stat->ticks;
        activity.runnable = activity.runnable || stat->state == 'R';
        activity.waiting_for_disk = activity.waiting_for_disk || stat->state == 'D';
        const std::vector<pid_t> children = children_of(each);
        pending.insert(pending.end(), children.begin(), children.end());
    }
    if (!any) return std::nullopt;
    activity.cpu_time = from_ticks(ticks);
    return activity;
}

std::optional<StageActivity> thread_activity(pid_t tid) {
    const std::optional<ProcessStat> stat = stat_of(u"/proc/self/task/%1/stat"_s.arg(tid));
    if (!stat) return std::nullopt;
    StageActivity activity;
    activity.cpu_time = from_ticks(stat->ticks);
    activity.runnable = stat->state == 'R';
    activity.waiting_for_disk = stat->state == 'D';
    return activity;
}

}  // namespace apertium
