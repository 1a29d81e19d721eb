// SPDX-License-Identifier: MIT
// Any text judged twice, as it is and with everyday decorations between its words (emoji and
// their selectors, skin tones, joiners, flags, keycaps, bullets, arrows, symbols): the judge must
// decide the same. The readers and the detector stand in for the real ones and answer from the
// text's words alone, so any difference is the judge's own.
#include "apertium/judging/judge.h"
#include "failure.h"
#include "text_file.h"
#include "words.h"

#include <QHash>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

const QStringList decorations{
    u"❤️"_s,
    u"✔️"_s,
    u"⚠️"_s,
    u"👍🏽"_s,
    u"👨‍👩‍👧"_s,
    u"🇪🇸"_s,
    u"1️⃣"_s,
    u"•"_s,
    u"→"_s,
    u"©"_s,
    u"™"_s,
    u"😀"_s,
    u"\u200d"_s,
    u"\ufe0f"_s,
    u"★"_s,
    u"…"_s,
    u"🙏🏻"_s,
    u"#️⃣"_s,
    u"☺"_s,
    u"✨"_s,
    u"🏳️‍🌈"_s,
    u"⬆️"_s,
    u"»"_s,
    u"·"_s,
};

// A language knows a word when the word's hash, seeded by the language, says so: about three
// words in four, different ones for each language.
const apertium::UnknownWords readers = [](const QStringList& languages, const QString& sample) {
    std::vector<std::optional<QStringList>> unknown;
    for (const QString& language : languages) {
        QStringList missed;
        for (const QStringView word : words::of(sample)) {
            if (qHash(word.toString().toLower(), qHash(language)) % 4 == 0)
                missed.append(word.toString());
        }
        unknown.emplace_back(missed);
    }
    return unknown;
};

// A detector that weighs the words alone: their number picks its language and how sure it is.
DetectedLanguages detected_from_words(const QString& text, const QString& = {}) {
    const QList<QStringView> found = words::of(text);
    static const QStringList codes{u"es"_s, u"en"_s, u"ca"_s, u"fr"_s};
    const auto count = static_cast<int>(found.size());
    return {{codes[count % codes.size()]}, count % 3 != 0, {90}, 10 * count};
}

QString judged(const QString& text, const QString& target) {
    static const std::vector<apertium::Pair> pairs{{u"eng"_s, u"spa"_s}, {u"spa"_s, u"eng"_s},
                                                   {u"cat"_s, u"eng"_s}, {u"eng"_s, u"cat"_s},
                                                   {u"fra"_s, u"spa"_s}, {u"spa"_s, u"cat"_s}};
    try {
        apertium::LanguageJudge judge(pairs, *LanguageTable::standard().find(target), true,
                                      u"Apertium"_s, readers, detected_from_words);
        QString route;
        for (const size_t step : judge.route(text, detected_from_words(text)))
            route += pairs[step].source + u'>' + pairs[step].target + u' ';
        return route;
    } catch (const TranslationFailure& failure) {
        return failure.description();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::optional<QString> decoded =
        decode_utf8_strictly(QByteArrayView(data + 2, static_cast<qsizetype>(size - 2)));
    if (!decoded || decoded->size() > 600) return 0;
    const QString& text = *decoded;
    const QString& decoration = decorations[data[0] % decorations.size()];
    // Between words only: each space the choice byte's bits pick gets the decoration beside it.
    QString decorated;
    int space = 0;
    for (const QChar c : text) {
        decorated += c;
        if (c == u' ' && (data[1] >> (space++ % 8) & 1)) decorated += decoration + u' ';
    }
    if (data[1] & 1) decorated = decoration + u' ' + decorated;
    for (const QString& target : {u"es"_s, u"en"_s})
        check(judged(text, target) == judged(decorated, target));
    return 0;
}
