// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>

// Each line's layout: its indentation, "x" where it has content or "|" where it has none, and its
// trailing blanks. A translation must keep the layout of the text it translates.
inline QStringList layout_of(const QString& text) {
    QStringList shapes;
    for (const QString& line : text.split(u'\n')) {
        const qsizetype content =
            std::find_if(line.cbegin(), line.cend(), [](QChar c) { return !c.isSpace(); }) -
            line.cbegin();
        qsizetype end = line.size();
        while (end > content && line[end - 1].isSpace()) --end;
        shapes.append(line.first(content) + QChar(end > content ? u'x' : u'|') + line.sliced(end));
    }
    return shapes;
}
