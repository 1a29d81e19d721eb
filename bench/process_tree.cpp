// SPDX-License-Identifier: MIT
#include "process_tree.h"

#include <QDir>
#include <QFile>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

std::pair<qint64, int> process_tree_now(qint64 pid) {
    std::map<qint64, std::vector<qint64>> children;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 each = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(u"/proc/%1/stat"_s.arg(each));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> after_name = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        if (after_name.size() > 1) children[after_name[1].toLongLong()].push_back(each);
    }
    qint64 kib = 0;
    int processes = 0;
    std::vector<qint64> pending{pid};
    while (!pending.empty()) {
        const qint64 each = pending.back();
        pending.pop_back();
        QFile status(u"/proc/%1/status"_s.arg(each));
        if (!status.open(QIODevice::ReadOnly)) continue;
        ++processes;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                kib += line.mid(6).trimmed().split(' ').front().toLongLong();
        }
        const auto found = children.find(each);
        if (found != children.end())
            pending.insert(pending.end(), found->second.begin(), found->second.end());
    }
    return {kib, processes};
}
