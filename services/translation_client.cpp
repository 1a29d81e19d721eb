// SPDX-License-Identifier: MIT
#include "translation_client.h"

#include "apertium_client.h"

std::unique_ptr<TranslationClient> create_translation_client() {
    ApertiumSettings settings;
    const QString url = qEnvironmentVariable("FILE_TRANSLATOR_URL").trimmed();
    if (!url.isEmpty()) settings.endpoint = QUrl(url, QUrl::StrictMode);
    return std::make_unique<ApertiumClient>(std::move(settings));
}
