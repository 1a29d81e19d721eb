// SPDX-License-Identifier: MIT
#include "canned_server.h"
#include "client_factory.h"
#include "recording_dialogs.h"
#include "translation_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Box = RecordingDialogs::Box;

namespace {

const QByteArray pairs =
    "{\"responseData\":[{\"sourceLanguage\":\"eng\",\"targetLanguage\":\"spa\"}]}"_ba;

CannedAnswer healthy(const QByteArray& path) {
    return CannedAnswer::http(
        "200 OK",
        path == "/listPairs" ? pairs : "{\"responseData\":{\"translatedText\":\"Hola\"}}"_ba);
}

}  // namespace

// A translation service that fails in every way it can: each failure ends the run with a
// "Translation Error" box that says what happened, keeps what was written, and leaves the
// program ready for the next run.
class TestServiceFaults : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        m_first = write(u"first.txt"_s, "Hello"_ba);
        m_second = write(u"second.txt"_s, "The second text."_ba);
        QVERIFY(QDir(m_dir->path()).mkpath(u"out"_s));
        write(u"out/second.txt"_s, "an older translation"_ba);
    }

    void each_fault_is_told_and_the_next_run_works_data() {
        QTest::addColumn<CannedAnswer>("answer");
        QTest::addColumn<QString>("told");
        const auto row = [](const char* name, CannedAnswer answer, QString told) {
            QTest::newRow(name) << std::move(answer) << std::move(told);
        };
        row("dies while answering", {{}, CannedAnswer::Close}, u"The connection to"_s);
        row("never answers", {{}, CannedAnswer::Never}, u"did not answer within 0.5 seconds"_s);
        row("a byte now and then",
            {CannedAnswer::http("200 OK", "{\"responseData\": {}}").bytes, CannedAnswer::DripBody,
             100},
            u"did not finish answering within 1.5 seconds"_s);
        row("500 without a body", CannedAnswer::http("500 Internal Server Error", {}),
            u"ran into a problem of its own: HTTP 500 Internal Server Error"_s);
        row("503 with a body",
            CannedAnswer::http("503 Service Unavailable",
                               "{\"status\":\"error\",\"code\":503,\"message\":\"Service "
                               "Unavailable\",\"explanation\":\"internal error\"}"),
            u"ran into a problem of its own: internal error"_s);
        row("429 with Retry-After",
            CannedAnswer::http("429 Too Many Requests", {}, "Retry-After: 7\r\n"),
            u"is busy (HTTP 429 Too Many Requests)"_s);
        row("an HTML error page",
            CannedAnswer::http("404 Not Found", "<html><body>Not here</body></html>",
                               "Content-Type: text/html\r\n"),
            u"refused the request: HTTP 404 Not Found"_s);
        row("JSON cut off",
            CannedAnswer::http("200 OK", "{\"responseData\":{\"translatedText\":\"Ho"),
            u"not what it should send"_s);
        row("JSON of the wrong shape", CannedAnswer::http("200 OK", "{\"responseData\":\"Hola\"}"),
            u"not what it should send"_s);
        row("no translated text",
            CannedAnswer::http("200 OK", "{\"responseData\":{},\"responseStatus\":200}"),
            u"not what it should send"_s);
        row("a lone surrogate",
            CannedAnswer::http("200 OK", "{\"responseData\":{\"translatedText\":\"a\\ud800\"}}"),
            u"not what it should send"_s);
        row("far larger than asked for",
            CannedAnswer::http("200 OK", "{\"responseData\":{\"translatedText\":\"" +
                                             QByteArray(4 * 1024 * 1024, 'a') + "\"}}"),
            u"far more data"_s);
    }
    void each_fault_is_told_and_the_next_run_works() {
        QFETCH(CannedAnswer, answer);
        QFETCH(QString, told);
        CannedServer server([&answer](const QByteArray& path) {
            return path == "/listPairs" ? healthy(path) : answer;
        });
        const auto client = apertium(server);
        RecordingDialogs dialogs;

        run_translation({u"es"_s, {m_second}, output_folder()}, *client, dialogs);
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes[0].title, u"Translation Error"_s);
        QVERIFY2(dialogs.boxes[0].text.contains(told), qPrintable(dialogs.boxes[0].text));
        QVERIFY2(dialogs.boxes[0].text.contains(server.url().authority()),
                 qPrintable(dialogs.boxes[0].text));
        QCOMPARE(read(u"out/second.txt"_s), "an older translation"_ba);
        QCOMPARE(QDir(output_folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        server.set_answer(healthy);
        run_translation({u"es"_s, {m_second}, output_folder()}, *client, dialogs);
        QCOMPARE(dialogs.boxes.size(), 2);
        QCOMPARE(dialogs.boxes[1].title, u"Success"_s);
        QCOMPARE(read(u"out/second.txt"_s), "Hola"_ba);
    }

    void a_dropped_connection_is_tried_again() {
        int translations = 0;
        CannedServer server([&](const QByteArray& path) {
            if (path == "/translate" && ++translations == 1)
                return CannedAnswer{{}, CannedAnswer::Close};
            return healthy(path);
        });
        const auto client = apertium(server);
        RecordingDialogs dialogs;
        run_translation({u"es"_s, {m_first}, output_folder()}, *client, dialogs);
        QCOMPARE(dialogs.boxes.value(0).title, u"Success"_s);
        QCOMPARE(translations, 2);
    }

    void a_reply_a_byte_at_a_time_is_still_read_whole() {
        CannedServer server([](const QByteArray& path) {
            CannedAnswer answer = healthy(path);
            answer.how = CannedAnswer::ByteByByte;
            answer.pause_ms = 1;
            return answer;
        });
        const auto client = apertium(server);
        RecordingDialogs dialogs;
        run_translation({u"es"_s, {m_first}, output_folder()}, *client, dialogs);
        QCOMPARE(dialogs.boxes.value(0).title, u"Success"_s);
        QCOMPARE(read(u"out/first.txt"_s), "Hola"_ba);
    }

    void service_dying_in_a_batch_keeps_what_was_written() {
        CannedServer server(healthy);
        int translations = 0;
        server.set_answer([&](const QByteArray& path) {
            if (path == "/translate" && ++translations == 2) server.die();
            return healthy(path);
        });
        const auto client = apertium(server);
        RecordingDialogs dialogs;
        const QString third = write(u"third.txt"_s, "The third text."_ba);
        run_translation({u"es"_s, {m_first, m_second, third}, output_folder()}, *client, dialogs);
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes[0].title, u"Translation Error"_s);
        QCOMPARE(read(u"out/first.txt"_s), "Hola"_ba);
        QCOMPARE(read(u"out/second.txt"_s), "an older translation"_ba);
        QCOMPARE(read(u"out/third.txt"_s), "<missing>"_ba);
    }

private:
    static std::unique_ptr<TranslationClient> apertium(const CannedServer& server) {
        PiecewiseSettings tuning;
        tuning.http.idle_timeout = 500ms;
        tuning.http.total_timeout = 1500ms;
        tuning.http.first_retry_wait = 10ms;
        tuning.http.max_retry_wait = 50ms;
        return create_translation_client({u"apertium"_s, server.url(), {}, {}, tuning});
    }
    QString output_folder() const { return m_dir->filePath(u"out"_s); }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
        return path;
    }
    QByteArray read(const QString& name) const {
        QFile file(m_dir->filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : "<missing>"_ba;
    }

    std::optional<QTemporaryDir> m_dir;
    QString m_first;
    QString m_second;
};

QTEST_GUILESS_MAIN(TestServiceFaults)
#include "test_service_faults.moc"
