// SPDX-License-Identifier: MIT
#include "english_text.h"

#include <QStringList>
#include <random>

using namespace Qt::StringLiterals;

// Builds filler English by joining random subject, verb, object and ending phrases into sentences,
// and sentences into paragraphs. One generator seeded from the argument drives each choice, so a
// run can be repeated with the same seed.
QString english_text(qsizetype approximate_chars, unsigned seed) {
    static const QStringList subjects{u"The dog"_s,     u"My sister"_s,    u"The old man"_s,
                                      u"Our teacher"_s, u"The children"_s, u"A young woman"_s,
                                      u"The farmer"_s,  u"His brother"_s,  u"The doctor"_s};
    static const QStringList verbs{u"sees"_s,  u"buys"_s,  u"finds"_s, u"wants"_s,
                                   u"likes"_s, u"needs"_s, u"opens"_s, u"carries"_s};
    static const QStringList objects{
        u"a red car"_s,        u"the big house"_s, u"some fresh bread"_s, u"a new book"_s,
        u"the small garden"_s, u"a cold drink"_s,  u"the blue door"_s,    u"an old letter"_s};
    static const QStringList endings{u"in the morning"_s, u"every day"_s,       u"near the river"_s,
                                     u"after school"_s,   u"with great care"_s, u"before dinner"_s};
    std::mt19937 random(seed);
    const auto pick = [&random](const QStringList& words) {
        // The remainder keeps the index inside the list, which must not be empty: a draw of 20
        // over nine subjects gives 2, "The old man".
        return words[static_cast<qsizetype>(random() % static_cast<unsigned>(words.size()))];
    };
    QString text;
    // Length is checked only between paragraphs, so the text may overshoot the target; zero or
    // less returns an empty string.
    while (text.size() < approximate_chars) {
        const auto sentences = static_cast<unsigned>(2 + random() % 5);
        for (unsigned i = 0; i < sentences; ++i) {
            if (i > 0) text += u' ';
            text += pick(subjects) + u' ' + pick(verbs) + u' ' + pick(objects) + u' ' +
                    pick(endings) + u'.';
        }
        // About one paragraph in three is followed by a blank line.
        text += random() % 3 == 0 ? u"\n\n"_s : u"\n"_s;
    }
    return text;
}
