// SPDX-License-Identifier: MIT
#pragma once

#include "embedded_apertium_client.h"
#include "service_client.h"

#include <QUrl>
#include <memory>

// Which service the program uses and how it reaches it.
struct ClientSettings {
    QString engine = QStringLiteral("apertium");  // apertium, libretranslate, deepl or google
    QUrl endpoint;  // empty: the engine's usual address; for apertium, Apertium run in-process
    QString api_key;
    EmbeddedApertiumSettings apertium;
};

// The settings FILE_TRANSLATOR_ENGINE, FILE_TRANSLATOR_URL, FILE_TRANSLATOR_API_KEY,
// FILE_TRANSLATOR_MAX_REQUESTS (how many requests may be in flight at once),
// FILE_TRANSLATOR_APERTIUM_DATA (Apertium's data folder) and FILE_TRANSLATOR_APERTIUM_PIPELINES
// (how many pipelines of one pair may run side by side).
ClientSettings client_settings_from_environment(ServiceSettings* tuning);

// A client for the chosen service. Contacts nothing; a setting that cannot work (an unknown
// engine, a missing key) fails at the first translation with a description of what to set.
std::unique_ptr<TranslationClient> create_translation_client(const ClientSettings& settings,
                                                             ServiceSettings tuning = {});
