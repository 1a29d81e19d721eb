// SPDX-License-Identifier: MIT
// Any answer, of any status, through every service's reply parsers: they may refuse it, but
// must not crash, and a translation they hand on must be writable text.
#include "apertium_engine.h"
#include "apertium_protocol.h"
#include "json_engines.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check_engine(const TranslationEngine& engine, const HttpExchange::Reply& reply) {
    try {
        engine.check(reply);
        // Asked with an asterisk, which APY's answers give back from a stand-in.
        for (const QString& text : engine.translations({QStringLiteral("a*b")}, reply)) {
            if (!text.isValidUtf16()) std::abort();
        }
    } catch (const TranslationFailure&) {
        // A refusal is a fine answer to nonsense.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const ApertiumEngine apertium(QUrl(QStringLiteral("http://127.0.0.1:2737")));
    static const LibreTranslateEngine libretranslate{QUrl(), QString()};
    static const DeepLEngine deepl(QUrl(), QStringLiteral("key:fx"));
    static const GoogleEngine google(QUrl(), QStringLiteral("key"));

    // The first byte picks the status, so error answers are read too.
    static const int statuses[] = {200, 200, 200, 400, 403, 404, 429, 456, 500, 503, 529};
    HttpExchange::Reply reply;
    reply.status = statuses[data[0] % std::size(statuses)];
    reply.body =
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    apertium::parse_pairs(reply.body);
    apertium::error_reason(reply.body);
    for (const TranslationEngine* engine : std::initializer_list<const TranslationEngine*>{
             &apertium, &libretranslate, &deepl, &google}) {
        check_engine(*engine, reply);
    }
    return 0;
}
