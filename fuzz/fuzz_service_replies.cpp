// SPDX-License-Identifier: MIT
// Any answer, of any status, through every service's reply parsers: they may refuse it, but
// must not crash, and a translation they hand on must be writable text.
#include "engines/apertium_apy.h"
#include "engines/deepl.h"
#include "engines/google.h"
#include "engines/libretranslate.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check_service(const WebService& service, const HttpExchange::Reply& reply) {
    try {
        service.throw_if_error(reply);
        // Asked with an asterisk, which APY's answers give back from a stand-in.
        for (const QString& text : service.translations({QStringLiteral("a*b")}, reply)) {
            if (!text.isValidUtf16()) std::abort();
        }
    } catch (const TranslationFailure&) {
        // A refusal is a fine answer to nonsense.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const ApertiumApyService apertium(QUrl(QStringLiteral("http://127.0.0.1:2737")),
                                             QString());
    static const LibreTranslateService libretranslate{QUrl(), QString()};
    static const DeepLService deepl(QUrl(), QStringLiteral("key:fx"));
    static const GoogleService google(QUrl(), QStringLiteral("key"));

    // The first byte picks the status, so error answers are read too.
    static const int statuses[] = {200, 200, 200, 400, 403, 404, 429, 456, 500, 503, 529};
    HttpExchange::Reply reply;
    reply.status = statuses[data[0] % std::size(statuses)];
    reply.body =
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    ApertiumApyService::pairs_in(reply.body);
    for (const WebService* service :
         std::initializer_list<const WebService*>{&apertium, &libretranslate, &deepl, &google}) {
        check_service(*service, reply);
    }
    return 0;
}
