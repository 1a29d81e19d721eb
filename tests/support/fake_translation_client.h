// SPDX-License-Identifier: MIT
#pragma once

#include "translation_client.h"

#include <QStringList>
#include <functional>

// A client that records every call and answers with a function of the text (upper case by
// default), or fails for texts holding fail_marker.
class FakeTranslationClient final : public TranslationClient {
public:
    struct Call {
        QString text;
        QString target_language;
    };

    QString translate(QString text, const QString& target_language) override {
        calls.append({text, target_language});
        if (!fail_marker.isEmpty() && text.contains(fail_marker)) throw TranslationFailure(failure);
        return answer(text);
    }
    const LanguageTable& languages() const override { return LanguageTable::standard(); }

    QList<Call> calls;
    std::function<QString(const QString&)> answer = [](const QString& text) {
        return text.toUpper();
    };
    QString fail_marker;
    QString failure = QStringLiteral("The service is down for maintenance.");
};
