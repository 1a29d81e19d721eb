// SPDX-License-Identifier: MIT
#include "client_factory.h"
#include "engines/deepl.h"
#include "engines/google.h"
#include "engines/libretranslate.h"
#include "service_stubs.h"

#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString& key = stub_key;

}  // namespace

class TestEngines : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QFETCH_GLOBAL(QString, engine);
        m_stub.emplace(engine);
        m_server.emplace([this](const CannedRequest& request) { return m_stub->answer(request); });
    }
    void cleanup() {
        QVERIFY2(m_stub->problems.isEmpty(), qPrintable(m_stub->problems.join(u", "_s)));
        m_server.reset();
        m_stub.reset();
    }

    void initTestCase_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("libretranslate") << u"libretranslate"_s;
        QTest::newRow("deepl") << u"deepl"_s;
        QTest::newRow("google") << u"google"_s;
    }

    void many_pieces_come_back_in_place() {
        PiecewiseSettings tuning = fast();
        // LibreTranslate's own limit (60 characters here) cuts its pieces.
        if (m_stub->engine != "libretranslate"_L1) tuning.max_piece_chars = 40;
        const auto client = client_for(tuning);
        QString text = u"\n  Title of the text\n\n"_s;
        for (int line = 0; line < 300; ++line)
            text += QString(line % 4, u'\t') + u"line %1 of the text.  \n"_s.arg(line);
        QCOMPARE(translate(*client, text, u"es"_s), text.toUpper());
        if (m_stub->engine != "libretranslate"_L1) {
            // Several pieces go in one request, within the service's limits.
            QVERIFY(*std::max_element(m_stub->batch_sizes.begin(), m_stub->batch_sizes.end()) > 1);
        }
    }

    void the_services_words_reach_the_description() {
        const QString words = u"Target language zz is not supported"_s;
        m_stub->instead = [&](int) {
            return error_answer(m_stub->engine, "400 Bad Request", words);
        };
        const auto client = client_for(fast());
        const QString told = translate(*client, u"Hello there."_s, u"es"_s);
        QVERIFY2(told.contains(words) && told.contains(m_server->url().authority()),
                 qPrintable(told));
    }

    void busy_service_is_tried_again() {
        m_stub->instead = [this](int translation) -> std::optional<CannedAnswer> {
            if (translation > 2) return std::nullopt;
            return error_answer(m_stub->engine, "429 Too Many Requests",
                                u"Slowdown: too many requests"_s, "Retry-After: 0\r\n");
        };
        const auto client = client_for(fast());
        QCOMPARE(translate(*client, u"Hello there."_s, u"es"_s), u"HELLO THERE."_s);
        QCOMPARE(m_stub->translation_requests, 3);
    }

    void busy_service_that_stays_busy() {
        m_stub->instead = [this](int) {
            return error_answer(m_stub->engine, "429 Too Many Requests",
                                u"Slowdown: too many requests"_s);
        };
        const auto client = client_for(fast());
        const QString told = translate(*client, u"Hello there."_s, u"es"_s);
        QVERIFY2(told.contains(u"Slowdown: too many requests"_s), qPrintable(told));
        QCOMPARE(m_stub->translation_requests, 1 + fast().http.max_retries);
    }

    void quota_is_told_as_a_quota_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("not_told");
        const QString quota = u"a quota of this API key is used up"_s;
        const QString bad_key = u"refused the API key"_s;
        QTest::newRow("DeepL 456") << u"deepl"_s << "456 Quota Exceeded"_ba
                                   << "{\"message\":\"Quota exceeded\"}"_ba
                                   << u"the quota of this API key is used up"_s << bad_key;
        const auto google = [&](const char* name, const QByteArray& status, const QByteArray& error,
                                const QString& told, const QString& not_told) {
            QTest::newRow(name) << u"google"_s << status << "{\"error\":{" + error + "}}" << told
                                << not_told;
        };
        google("user rate limit", "403 Forbidden",
               "\"code\":403,\"message\":\"User Rate Limit Exceeded\",\"errors\":[{\"message\":"
               "\"User Rate Limit Exceeded\",\"domain\":\"usageLimits\",\"reason\":"
               "\"userRateLimitExceeded\"}]",
               quota, bad_key);
        google("daily limit", "403 Forbidden",
               "\"code\":403,\"message\":\"Daily Limit Exceeded\",\"errors\":[{\"reason\":"
               "\"dailyLimitExceeded\"}]",
               quota, bad_key);
        google("rate limit told by its reason only", "403 Forbidden",
               "\"code\":403,\"message\":\"Too many requests.\",\"errors\":[{\"reason\":"
               "\"rateLimitExceeded\"}]",
               quota, bad_key);
        google("quota exceeded told by its reason only", "403 Forbidden",
               "\"code\":403,\"message\":\"Request refused.\",\"errors\":[{\"reason\":"
               "\"quotaExceeded\"}]",
               quota, bad_key);
        google("resource exhausted", "429 Too Many Requests",
               "\"code\":429,\"message\":\"Resource has been exhausted.\",\"status\":"
               "\"RESOURCE_EXHAUSTED\"",
               quota, u"is busy"_s);
        google("a key that is not valid", "403 Forbidden",
               "\"code\":403,\"message\":\"The request is missing a valid API key.\",\"status\":"
               "\"PERMISSION_DENIED\",\"errors\":[{\"reason\":\"forbidden\"}]",
               bad_key, u"quota"_s);
    }
    void quota_is_told_as_a_quota() {
        QFETCH(QString, engine);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, told);
        QFETCH(QString, not_told);
        if (m_stub->engine != engine) QSKIP("another service's answer");
        m_stub->instead = [&](int) { return CannedAnswer::http(status, body); };
        const auto client = client_for(fast());
        const QString description = translate(*client, u"Hello there."_s, u"es"_s);
        QVERIFY2(description.contains(told) && !description.contains(not_told) &&
                     description.contains(m_server->url().authority()),
                 qPrintable(description));
    }

    void libretranslate_without_its_settings_data() {
        QTest::addColumn<CannedAnswer>("settings");
        QTest::newRow("not found") << CannedAnswer::http("404 Not Found", "Not Found");
        QTest::newRow("forbidden")
            << CannedAnswer::http("403 Forbidden", "{\"error\":\"Forbidden\"}");
        QTest::newRow("server error")
            << CannedAnswer::http("500 Internal Server Error", "{\"error\":\"Boom\"}");
        QTest::newRow("dropped connection") << CannedAnswer{{}, CannedAnswer::Close};
        QTest::newRow("no answer") << CannedAnswer{{}, CannedAnswer::Never};
        QTest::newRow("not JSON") << CannedAnswer::http("200 OK", "<html>LibreTranslate</html>");
        QTest::newRow("no charLimit") << CannedAnswer::http("200 OK", "{\"language\":{}}");
    }
    void libretranslate_without_its_settings() {
        QFETCH(CannedAnswer, settings);
        if (m_stub->engine != "libretranslate"_L1) QSKIP("only LibreTranslate is asked for them");
        m_stub->settings_instead = settings;
        const auto client = client_for(fast());
        QString text;
        for (int line = 0; line < 5; ++line)
            text += u"Line %1 of a text longer than sixty.\n"_s.arg(line);
        QCOMPARE(translate(*client, text, u"es"_s), text.toUpper());
        // In one piece: the usual limit, not the stub's 60 characters.
        QCOMPARE(m_stub->translation_requests, 1);
    }

    void silent_service_times_out() {
        m_stub->instead = [](int) { return CannedAnswer{{}, CannedAnswer::Never}; };
        const auto client = client_for(fast());
        const QString told = translate(*client, u"Hello there."_s, u"es"_s);
        QVERIFY2(told.contains(u"did not answer within 0.3 seconds"_s), qPrintable(told));
    }

    void target_the_service_does_not_offer() {
        const auto client = client_for(fast());
        const QString told = translate(*client, u"Hello there."_s, u"cy"_s);
        QVERIFY2(told.contains(u"does not offer Welsh (cy)"_s) &&
                     told.contains(m_server->url().authority()),
                 qPrintable(told));
        QCOMPARE(m_stub->translation_requests, 0);
    }

    void targets_in_the_services_own_spelling() {
        const auto client = client_for(fast());
        QCOMPARE(translate(*client, u"Hello."_s, u"zh-cn"_s), u"HELLO."_s);
        QCOMPARE(translate(*client, u"Hello."_s, u"english"_s), u"HELLO."_s);
        const CannedRequest& last = m_stub->requests.last();
        const QJsonObject body = json_of(last.body);
        const QString sent =
            (body["target"_L1].isString() ? body["target"_L1] : body["target_lang"_L1]).toString();
        QCOMPARE(sent, m_stub->engine == "deepl"_L1 ? u"EN-US"_s : u"en"_s);
    }

    void the_key_is_never_told() {
        m_stub->instead = [this](int) {
            return error_answer(m_stub->engine, "403 Forbidden", u"Invalid API key "_s + key);
        };
        const auto client = client_for(fast());
        const QString told = translate(*client, u"Hello there."_s, u"es"_s);
        QVERIFY2(!told.contains(key) && told.contains(u"Invalid API key"_s), qPrintable(told));
    }

    void missing_key() {
        if (m_stub->engine == "libretranslate"_L1)
            QSKIP("a LibreTranslate server of one's own needs no key");
        const auto client =
            create_translation_client({m_stub->engine, m_server->url(), {}, {}, fast()});
        const QString told = translate(*client, u"Hello there."_s, u"es"_s);
        QVERIFY2(told.contains(
                     u"set FILE_TRANSLATOR_API_KEY to your key (see “Settings” in the README)."_s),
                 qPrintable(told));
        QVERIFY(m_stub->requests.isEmpty());
    }

private:
    static PiecewiseSettings fast() {
        PiecewiseSettings tuning;
        tuning.http.idle_timeout = 300ms;
        tuning.http.first_retry_wait = 10ms;
        tuning.http.max_retry_wait = 50ms;
        return tuning;
    }
    std::unique_ptr<TranslationClient> client_for(PiecewiseSettings tuning) {
        return create_translation_client(
            {m_stub->engine, m_server->url(), key, {}, std::move(tuning)});
    }
    static QString translate(TranslationClient& client, const QString& text,
                             const QString& target) {
        try {
            return client.translate(text, target);
        } catch (const TranslationFailure& failure) {
            return u"FAILED: "_s + failure.description();
        }
    }

    std::optional<ServiceStub> m_stub;
    std::optional<CannedServer> m_server;
};

// Settings that need no service to check.
class TestEngineSettings : public QObject {
    Q_OBJECT

private slots:
    void deepl_host_follows_the_key() {
        QVERIFY(DeepLService(QUrl(), u"abc:fx"_s).name().contains(u"api-free.deepl.com"_s));
        QVERIFY(DeepLService(QUrl(), u"abc"_s).name().contains(u"//api.deepl.com"_s));
    }
    void usual_addresses() {
        QVERIFY(LibreTranslateService(QUrl(), {}).name().contains(u"127.0.0.1:5000"_s));
        QVERIFY(GoogleService(QUrl(), key).name().contains(u"translation.googleapis.com"_s));
    }
    void unreachable_service_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("not_told");
        const QString start_it =
            u"Start the service there, or set FILE_TRANSLATOR_URL to the address of a running "
            "one (see “Settings” in the README)."_s;
        const QString network = u"Check the network connection."_s;
        QTest::newRow("Apertium") << u"apertium"_s << start_it << network;
        QTest::newRow("LibreTranslate") << u"libretranslate"_s << start_it << network;
        QTest::newRow("DeepL") << u"deepl"_s << network << u"FILE_TRANSLATOR_URL"_s;
        QTest::newRow("Google") << u"google"_s << network << u"FILE_TRANSLATOR_URL"_s;
    }
    void unreachable_service() {
        QFETCH(QString, engine);
        QFETCH(QString, told);
        QFETCH(QString, not_told);
        QTcpServer closed;  // a port that was just free, on which nothing listens any more
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        ClientSettings settings;
        settings.engine = engine;
        settings.endpoint = QUrl(u"http://127.0.0.1:%1"_s.arg(closed.serverPort()));
        settings.api_key = key;
        closed.close();
        const auto client = create_translation_client(settings);
        try {
            client->translate(u"Hello there, this is a short English text."_s, u"es"_s);
            QFAIL("no failure");
        } catch (const TranslationFailure& failure) {
            const QString& description = failure.description();
            QVERIFY2(description.startsWith(u"Could not reach"_s) &&
                         description.contains(settings.endpoint.authority()) &&
                         description.contains(told) && !description.contains(not_told),
                     qPrintable(description));
        }
    }
    void unknown_engine_fails_at_the_first_translation() {
        const auto client = create_translation_client({u"babelfish"_s, {}, {}, {}, {}});
        try {
            client->translate(u"Hello"_s, u"es"_s);
            QFAIL("no failure");
        } catch (const TranslationFailure& failure) {
            QVERIFY(failure.description().contains(u"babelfish"_s));
            QVERIFY(failure.description().contains(u"FILE_TRANSLATOR_ENGINE"_s));
        }
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestEngines engines;
    TestEngineSettings settings;
    return QTest::qExec(&engines, argc, argv) | QTest::qExec(&settings, argc, argv);
}

#include "test_engines.moc"
