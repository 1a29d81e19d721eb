// SPDX-License-Identifier: MIT
#include "translation_engine.h"

using namespace Qt::StringLiterals;

// Builds request addresses from the configured endpoint, and words the failures for a wrong
// address or an unexpected answer.
QUrl TranslationEngine::url_of(const QUrl& endpoint, const QString& path) {
    QUrl url = endpoint;
    // Trailing slashes go first, so “/v2/” with “/translate” becomes “/v2/translate”. The path
    // passed in must bring its own leading slash.
    QString base = url.path();
    while (base.endsWith(u'/')) base.chop(1);
    url.setPath(base + path);
    return url;
}

void TranslationEngine::require_web_address(const QUrl& endpoint) {
    if (endpoint.isValid() && (endpoint.scheme() == "http"_L1 || endpoint.scheme() == "https"_L1))
        return;
    // RemoveUserInfo keeps a user name or password in the address out of the message. One arg()
    // call fills both places, so a “%2” within the address is not replaced.
    throw TranslationFailure(
        u"The translation service address “%1” is not an http or https address. Set "
        "FILE_TRANSLATOR_URL to the service's address %2."_s.arg(
            endpoint.toDisplayString(QUrl::RemoveUserInfo), see_settings()));
}

void TranslationEngine::reject_answer() const {
    throw TranslationFailure(
        u"%1 answered with something that is not what it should send. Check that "
        "FILE_TRANSLATOR_URL and FILE_TRANSLATOR_ENGINE name the same service %2."_s.arg(
            capitalized(service()), see_settings()));
}
