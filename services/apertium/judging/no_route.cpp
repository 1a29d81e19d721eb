// SPDX-License-Identifier: MIT
#include "apertium/judging/no_route.h"

#include "apertium/judging/language_codes.h"
#include "apertium/judging/routes.h"
#include "failure.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

QString joined_names(QStringList names) {
    if (names.size() <= 1) return names.join(QString());
    const QString last = names.takeLast();
    return names.join(", "_L1) + " and "_L1 + last;
}

// The languages by name, alphabetically and each once: those with a pair into the target, then
// those that reach it through another language. When they do not fit in room characters, those
// through another language are counted instead of named, and then the last of the others.
QString languages_from(QStringList direct, QStringList through, qsizetype room) {
    const auto sorted = [](QStringList& names) {
        names.sort(Qt::CaseInsensitive);
        names.removeDuplicates();
    };
    sorted(direct);
    sorted(through);
    through.removeIf([&](const QString& name) { return direct.contains(name); });
    const QString by_another = ", and through another language from "_L1;
    QString all = joined_names(direct);
    if (!through.isEmpty()) all += by_another + joined_names(through);
    if (all.size() <= room) return all;

    const QString through_counted = through.isEmpty() ? QString()
                                    : through.size() == 1
                                        ? by_another + "1 other"_L1
                                        : by_another + u"%1 others"_s.arg(through.size());
    for (qsizetype shown = direct.size(); shown > 0; --shown) {
        const qsizetype others = direct.size() - shown;
        QString listed = others == 0 ? joined_names(direct) : direct.first(shown).join(", "_L1);
        if (others == 1) listed += " and 1 other language"_L1;
        if (others > 1) listed += u" and %1 other languages"_s.arg(others);
        listed += through_counted;
        if (listed.size() <= room) return listed;
    }
    const qsizetype count = direct.size() + through.size();
    return count == 1 ? all : u"%1 languages"_s.arg(count);
}

}  // namespace

[[noreturn]] void no_route(std::span<const Pair> pairs, const QString& detected_name,
                           const QString& target_code, bool through_another,
                           const QString& service) {
    // About three lines of a message box, however many pairs are installed.
    constexpr qsizetype max_chars = 250;
    const QString target_name = display_name(target_code);
    const QString target_language = language_of(target_code);
    QStringList direct;
    QStringList through;
    for (const Pair& pair : pairs) {
        if (pair.target != target_code || language_of(pair.source) == target_language) continue;
        direct.append(display_name(language_of(pair.source)));
        if (!through_another) continue;
        for (const Pair& before : pairs) {
            if (before.target == pair.source && language_of(before.source) != target_language &&
                !pair_from(pairs, before.source, target_code)) {
                through.append(display_name(language_of(before.source)));
            }
        }
    }
    const QString what = detected_name.isEmpty() ? u"The language of the text could not be told"_s
                                                 : u"The text looks like %1"_s.arg(detected_name);
    const QString opening =
        u"%1, and %2 cannot translate it into %3. "_s.arg(what, service, target_name);
    if (direct.isEmpty()) {
        throw TranslationFailure(opening + u"It has no language pair into %1."_s.arg(target_name));
    }
    const QString offer = u"It translates into %1 only from "_s.arg(target_name);
    const qsizetype room = max_chars - opening.size() - offer.size() - 1;
    throw TranslationFailure(opening + offer + languages_from(direct, through, room) + u'.');
}

}  // namespace apertium
