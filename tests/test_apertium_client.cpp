// SPDX-License-Identifier: MIT
#include "apertium_client.h"

#include <QHash>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The layout of each line: its indentation, whether it has content, and its trailing blanks.
QStringList layout_of(const QString& text) {
    static const QRegularExpression line_shape(u"^(\\s*)(\\S?).*?(\\s*)$"_s);
    QStringList shapes;
    for (const QString& line : text.split(u'\n')) {
        const auto match = line_shape.match(line);
        shapes.append(match.captured(1) + (match.captured(2).isEmpty() ? u"|"_s : u"x"_s) +
                      match.captured(3));
    }
    return shapes;
}

QString translate_or_fail(ApertiumClient& client, const QString& text, const QString& target) {
    try {
        return client.translate(text, target);
    } catch (const TranslationFailure& failure) {
        return u"FAILED: "_s + failure.description();
    }
}

QString failure_of(ApertiumClient& client, const QString& text, const QString& target) {
    try {
        client.translate(text, target);
        return u"<no failure>"_s;
    } catch (const TranslationFailure& failure) {
        return failure.description();
    }
}

// A server on loopback that answers each HTTP request with answer(path), or never when that
// is empty: it plays a server that breaks the protocol in ways a real one rarely does.
class CannedServer : public QTcpServer {
public:
    explicit CannedServer(std::function<QByteArray(const QByteArray& path)> answer)
        : m_answer(std::move(answer)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(*socket); });
            }
        });
        listen(QHostAddress::LocalHost);
    }
    explicit CannedServer(const QByteArray& answer)
        : CannedServer([answer](const QByteArray&) { return answer; }) {}

    QUrl url() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(serverPort())); }

    static QByteArray response(const QByteArray& status, const QByteArray& body) {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body;
    }

private:
    void serve(QTcpSocket& socket) {
        QByteArray& pending = m_pending[&socket];
        pending += socket.readAll();
        const qsizetype header_end = pending.indexOf("\r\n\r\n");
        if (header_end < 0) return;
        static const QRegularExpression length(u"content-length: *(\\d+)"_s,
                                               QRegularExpression::CaseInsensitiveOption);
        const auto match = length.match(QString::fromLatin1(pending.first(header_end)));
        const qsizetype size =
            header_end + 4 + (match.hasMatch() ? match.captured(1).toLongLong() : 0);
        if (pending.size() < size) return;
        const QByteArray path = pending.split(' ').value(1);
        pending.remove(0, size);
        const QByteArray answer = m_answer(path);
        if (!answer.isEmpty()) socket.write(answer);
    }

    std::function<QByteArray(const QByteArray&)> m_answer;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

}  // namespace

class TestApertiumClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QString url = qEnvironmentVariable("FILE_TRANSLATOR_TEST_URL");
        if (url.isEmpty())
            QSKIP("FILE_TRANSLATOR_TEST_URL names no Apertium APY server; scripts/test starts one");
        m_settings.endpoint = QUrl(url);
    }

    void english_into_spanish_by_code_and_name_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("code") << u"es"_s;
        QTest::newRow("name") << u"spanish"_s;
    }
    void english_into_spanish_by_code_and_name() {
        QFETCH(QString, target);
        ApertiumClient client(m_settings);
        const QString text = u"\n  The cat is black.\n\nI have a house.  \n"_s;
        const QString translated = translate_or_fail(client, text, target);
        QVERIFY2(translated.contains(u"gato"_s) && translated.contains(u"casa"_s),
                 qPrintable(translated));
        QCOMPARE(layout_of(translated), layout_of(text));
    }

    void text_in_the_target_language_comes_back_unchanged() {
        ApertiumClient client(m_settings);
        const QString text =
            u"El gato es negro y la casa es grande. Mañana vamos a la playa con mis amigos.\n"_s;
        QCOMPARE(translate_or_fail(client, text, u"es"_s), text);
    }

    void no_pair_names_detected_target_and_sources() {
        ApertiumClient client(m_settings);
        const QString into_german =
            failure_of(client, u"The cat is black and the house is big."_s, u"de"_s);
        QVERIFY2(into_german.contains(u"English"_s) && into_german.contains(u"German"_s) &&
                     into_german.contains(u"no language pair into German"_s),
                 qPrintable(into_german));
        const QString from_german =
            failure_of(client, u"Die Katze ist schwarz und das Haus ist sehr groß."_s, u"es"_s);
        QVERIFY2(
            from_german.contains(u"German"_s) && from_german.contains(u"Catalan and English"_s),
            qPrintable(from_german));
    }

    void nothing_to_translate_asks_nothing() {
        ApertiumSettings settings = m_settings;
        settings.endpoint = unreachable();
        ApertiumClient client(settings);
        for (const QString& text : {QString(), u" \n\n\t "_s, u"12 345\n"_s}) {
            QCOMPARE(translate_or_fail(client, text, u"es"_s), text);
        }
    }

    void long_lines_lose_nothing() {
        ApertiumClient client(m_settings);
        const QString text =
            u"The cat is black. "_s.repeated(700).trimmed() + u'\n';  // 12,600 characters
        const QString translated = translate_or_fail(client, text, u"es"_s);
        QCOMPARE(translated.count(u"gato"_s), 700);
        QVERIFY(translated.endsWith(u".\n"_s));
    }

    void every_line_of_a_large_text_survives() {
        ApertiumClient client(m_settings);
        const QStringList sentences{u"The dog runs in the park."_s, u"My sister has a red car."_s,
                                    u"We eat bread and cheese."_s, u"The house is big."_s};
        QString text;
        for (int line = 0; text.size() < 200'000; ++line) {
            if (line % 7 == 6) {
                text += u"\n"_s;
            } else {
                text += QString(line % 5, u' ') + u"Line %1: "_s.arg(line) + sentences[line % 4] +
                        u'\n';
            }
        }
        const QString translated = translate_or_fail(client, text, u"es"_s);
        QCOMPARE(layout_of(translated), layout_of(text));
        const QStringList lines = translated.split(u'\n');
        for (qsizetype line = 0; line < lines.size() - 1; ++line) {
            if (line % 7 != 6)
                QVERIFY2(lines[line].contains(u"%1"_s.arg(line)), qPrintable(lines[line]));
        }
        QVERIFY(translated.contains(u"perro"_s));
    }

    void unknown_target_is_refused() {
        ApertiumClient client(m_settings);
        QVERIFY(failure_of(client, u"Hello"_s, u"klingon"_s).contains(u"klingon"_s));
    }

    void unreachable_service_is_named() {
        ApertiumSettings settings = m_settings;
        settings.endpoint = unreachable();
        ApertiumClient client(settings);
        const QString failure = failure_of(client, u"The cat is black."_s, u"es"_s);
        QVERIFY2(failure.contains(settings.endpoint.authority()) && failure.contains(u"refused"_s),
                 qPrintable(failure));
    }

    void silent_server_times_out() {
        CannedServer silent{QByteArray()};
        ApertiumSettings settings = m_settings;
        settings.endpoint = silent.url();
        settings.idle_timeout = std::chrono::milliseconds(300);
        ApertiumClient client(settings);
        const QString failure = failure_of(client, u"The cat is black."_s, u"es"_s);
        QVERIFY2(failure.contains(u"did not answer"_s), qPrintable(failure));
    }

    void answers_outside_the_protocol_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not json") << CannedServer::response("200 OK", "hello")
                                  << u"not what Apertium APY sends"_s;
        QTest::newRow("html error page")
            << "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 13\r\n\r\n<h1>gone</h1>"_ba
            << u"HTTP 404 Not Found"_s;
        const QByteArray apy_error =
            R"({"status":"error","code":503,"message":"Service Unavailable","explanation":"internal error"})"_ba;
        QTest::newRow("apy error") << CannedServer::response("503 Service Unavailable", apy_error)
                                   << u"ran into a problem of its own: internal error"_s;
    }
    void answers_outside_the_protocol() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        CannedServer server(answer);
        ApertiumSettings settings = m_settings;
        settings.endpoint = server.url();
        ApertiumClient client(settings);
        const QString failure = failure_of(client, u"The cat is black."_s, u"es"_s);
        QVERIFY2(failure.contains(expected) && failure.contains(server.url().authority()),
                 qPrintable(failure));
    }

    void lines_keep_their_places_when_a_reply_moves_them() {
        // Every answer is one line, so a piece of several lines comes back short and its
        // lines are asked for one at a time.
        CannedServer server([](const QByteArray& path) {
            return CannedServer::response(
                "200 OK",
                path == "/listPairs"
                    ? R"({"responseData":[{"sourceLanguage":"eng","targetLanguage":"spa"}]})"_ba
                    : R"({"responseData":{"translatedText":" Uno "}})"_ba);
        });
        ApertiumSettings settings = m_settings;
        settings.endpoint = server.url();
        ApertiumClient client(settings);
        QCOMPARE(
            translate_or_fail(client, u"\n  The cat is black.\n\nThe dog is white.  \n"_s, u"es"_s),
            u"\n  Uno\n\nUno  \n"_s);
    }

private:
    static QUrl unreachable() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return QUrl(u"http://127.0.0.1:%1"_s.arg(probe.serverPort()));  // closed again on return
    }

    ApertiumSettings m_settings;
};

QTEST_GUILESS_MAIN(TestApertiumClient)
#include "test_apertium_client.moc"
