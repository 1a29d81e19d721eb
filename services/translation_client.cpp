// SPDX-License-Identifier: MIT
#include "translation_client.h"

#include "apertium_engine.h"
#include "client_factory.h"
#include "json_engines.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Stands in for a client that the settings do not allow, so the window still opens and the
// user learns what to change when translating.
class MisconfiguredClient final : public TranslationClient {
public:
    explicit MisconfiguredClient(QString description) : m_description(std::move(description)) {}
    QString translate(QString, const QString&) override { throw TranslationFailure(m_description); }
    const LanguageTable& languages() const override { return LanguageTable::standard(); }

private:
    QString m_description;
};

}  // namespace

const Language& target_in(const LanguageTable& table, const QString& target_language) {
    const Language* target = table.find(target_language);
    if (!target) {
        throw TranslationFailure(
            u"“%1” is not a language this program knows."_s.arg(target_language));
    }
    return *target;
}

bool has_words(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

ClientSettings client_settings_from_environment(ServiceSettings* tuning) {
    ClientSettings settings;
    const QString engine = qEnvironmentVariable("FILE_TRANSLATOR_ENGINE").trimmed().toLower();
    if (!engine.isEmpty()) settings.engine = engine;
    const QString url = qEnvironmentVariable("FILE_TRANSLATOR_URL").trimmed();
    if (!url.isEmpty()) settings.endpoint = QUrl(url, QUrl::StrictMode);
    settings.api_key = qEnvironmentVariable("FILE_TRANSLATOR_API_KEY").trimmed();
    bool number = false;
    const int in_flight = qEnvironmentVariableIntValue("FILE_TRANSLATOR_MAX_REQUESTS", &number);
    if (tuning && number && in_flight > 0) tuning->http.max_in_flight = std::min(in_flight, 16);
    const QString apertium_data = qEnvironmentVariable("FILE_TRANSLATOR_APERTIUM_DATA").trimmed();
    if (!apertium_data.isEmpty()) settings.apertium.data_folder = apertium_data;
    const int pipelines =
        qEnvironmentVariableIntValue("FILE_TRANSLATOR_APERTIUM_PIPELINES", &number);
    if (number && pipelines > 0) settings.apertium.pipelines_per_pair = std::min(pipelines, 32);
    return settings;
}

std::unique_ptr<TranslationClient> create_translation_client(const ClientSettings& settings,
                                                             ServiceSettings tuning) {
    std::unique_ptr<TranslationEngine> engine;
    if (settings.engine == "apertium"_L1) {
        // Without an address, Apertium runs inside the program; with one, it is a shared APY.
        if (settings.endpoint.isEmpty())
            return std::make_unique<EmbeddedApertiumClient>(settings.apertium);
        engine = std::make_unique<ApertiumEngine>(settings.endpoint);
    } else if (settings.engine == "libretranslate"_L1) {
        engine = std::make_unique<LibreTranslateEngine>(settings.endpoint, settings.api_key);
    } else if (settings.engine == "deepl"_L1) {
        engine = std::make_unique<DeepLEngine>(settings.endpoint, settings.api_key);
    } else if (settings.engine == "google"_L1) {
        engine = std::make_unique<GoogleEngine>(settings.endpoint, settings.api_key);
    } else {
        return std::make_unique<MisconfiguredClient>(
            u"FILE_TRANSLATOR_ENGINE is “%1”, which is not a service this program speaks. Set it "
            "to apertium, libretranslate, deepl or google %2."_s.arg(settings.engine,
                                                                     see_settings()));
    }
    tuning.api_key = settings.api_key;
    return std::make_unique<ServiceClient>(std::move(engine), std::move(tuning));
}

std::unique_ptr<TranslationClient> create_translation_client() {
    ServiceSettings tuning;
    const ClientSettings settings = client_settings_from_environment(&tuning);
    return create_translation_client(settings, std::move(tuning));
}
