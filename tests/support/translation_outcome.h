// SPDX-License-Identifier: MIT
#pragma once

#include "translation_client.h"

#include <QString>

// The translation, or "FAILED: " and the failure's description, so a comparison shows either.
inline QString translate_or_fail(TranslationClient& client, const QString& text,
                                 const QString& target) {
    try {
        return client.translate(text, target);
    } catch (const TranslationFailure& failure) {
        return QStringLiteral("FAILED: ") + failure.description();
    }
}

// The failure's description, or "<no failure>".
inline QString failure_of(TranslationClient& client, const QString& text, const QString& target) {
    try {
        client.translate(text, target);
        return QStringLiteral("<no failure>");
    } catch (const TranslationFailure& failure) {
        return failure.description();
    }
}
