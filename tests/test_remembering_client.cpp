// SPDX-License-Identifier: MIT
#include "client_factory.h"
#include "fake_translation_client.h"
#include "file_helpers.h"
#include "recording_dialogs.h"
#include "remembering_client.h"
#include "translation_run.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray service = "test service";

QStringList texts_of(const QList<FakeTranslationClient::Call>& calls) {
    QStringList texts;
    for (const FakeTranslationClient::Call& call : calls) texts.append(call.text);
    return texts;
}

}  // namespace

class TestRememberingClient : public QObject {
    Q_OBJECT

private slots:
    void init() {
        auto fake = std::make_unique<FakeTranslationClient>();
        m_fake = fake.get();
        m_client.emplace(std::move(fake), service);
    }

    void a_text_is_translated_once_into_each_target_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("asked");  // what reached the service
        QTest::newRow("the same text twice")
            << QStringList{u"one"_s, u"one"_s} << QStringList{u"es"_s, u"es"_s}
            << QStringList{u"one"_s};
        QTest::newRow("a target by its code and by its name")
            << QStringList{u"one"_s, u"one"_s} << QStringList{u"es"_s, u"spanish"_s}
            << QStringList{u"one"_s};
        QTest::newRow("another target")
            << QStringList{u"one"_s, u"one"_s} << QStringList{u"es"_s, u"fr"_s}
            << QStringList{u"one"_s, u"one"_s};
        QTest::newRow("a text changed by one character")
            << QStringList{u"one"_s, u"One"_s, u"one "_s, u"one"_s}
            << QStringList{u"es"_s, u"es"_s, u"es"_s, u"es"_s}
            << QStringList{u"one"_s, u"One"_s, u"one "_s};
        QTest::newRow("an empty text") << QStringList{QString(), QString()}
                                       << QStringList{u"es"_s, u"es"_s} << QStringList{QString()};
    }
    void a_text_is_translated_once_into_each_target() {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, asked);
        m_fake->answer = [](const QString& text) { return text.toUpper() + u'!'; };
        for (qsizetype i = 0; i < texts.size(); ++i)
            QCOMPARE(m_client->translate(texts[i], targets[i]), texts[i].toUpper() + u'!');
        QCOMPARE(texts_of(m_fake->calls), asked);
    }

    void failures_are_not_remembered() {
        m_fake->fail_marker = u"one"_s;
        QVERIFY_THROWS_EXCEPTION(TranslationFailure, m_client->translate(u"one"_s, u"es"_s));
        m_fake->fail_marker.clear();
        QCOMPARE(m_client->translate(u"one"_s, u"es"_s), u"ONE"_s);
        QCOMPARE(m_fake->calls.size(), 2);
        QCOMPARE(m_client->translate(u"one"_s, u"es"_s), u"ONE"_s);
        QCOMPARE(m_fake->calls.size(), 2);
    }

    void a_target_that_is_no_language_is_turned_down_by_the_client() {
        m_fake->answer = [](const QString&) -> QString {
            throw TranslationFailure(u"“xx” is not a language this program knows."_s);
        };
        for (int i = 0; i < 2; ++i)
            QVERIFY_THROWS_EXCEPTION(TranslationFailure, m_client->translate(u"one"_s, u"xx"_s));
        QCOMPARE(m_fake->calls.size(), 2);
    }

    void only_texts_not_remembered_are_hinted_ahead() {
        QCOMPARE(m_client->translate(u"one"_s, u"es"_s), u"ONE"_s);
        m_client->translate_ahead(u"one"_s, u"es"_s);
        m_client->translate_ahead(u"one"_s, u"spanish"_s);
        m_client->translate_ahead(u"two"_s, u"es"_s);
        m_client->translate_ahead(u"one"_s, u"fr"_s);
        QCOMPARE(texts_of(m_fake->ahead), (QStringList{u"two"_s, u"one"_s}));
        QCOMPARE(m_fake->ahead[1].target_language, u"fr"_s);
        m_client->forget_ahead();
        QCOMPARE(m_fake->forgotten, 1);
    }

    void the_inner_clients_progress_is_told() {
        m_fake->progress_steps = 4;
        QList<std::pair<qint64, qint64>> told;
        m_client->report_progress_to([&](qint64 done, qint64 total) {
            told.append({done, total});
        });
        QCOMPARE(m_client->translate(u"12345678"_s, u"es"_s), u"12345678"_s);
        QCOMPARE(told, (QList<std::pair<qint64, qint64>>{{2, 8}, {4, 8}, {6, 8}}));
    }

    // Room for two of the translations below: a third makes room by forgetting the one used
    // longest ago, and one too large for all the room is not kept at all.
    void memory_is_bounded_and_the_oldest_is_forgotten_first() {
        auto fake = std::make_unique<FakeTranslationClient>();
        FakeTranslationClient* counted = fake.get();
        const QString a(1000, u'a');
        const QString b(1000, u'b');
        const QString c(1000, u'c');
        const qsizetype room = 2 * (1000 + 128) + 100;
        RememberingClient client(std::move(fake), service, room);
        const auto asked_for = [&](const QString& text) {
            const qsizetype before = counted->calls.size();
            client.translate(text, u"es"_s);
            return counted->calls.size() > before;
        };
        QVERIFY(asked_for(a));
        QVERIFY(asked_for(b));
        QVERIFY(!asked_for(a));  // now the newest
        QVERIFY(asked_for(c));   // b goes
        QVERIFY(client.remembered_bytes() <= room);
        QVERIFY(!asked_for(a));
        QVERIFY(!asked_for(c));
        QVERIFY(asked_for(b));
        QVERIFY(asked_for(QString(room, u'x')));
        QVERIFY(asked_for(QString(room, u'x')));
        QVERIFY(client.remembered_bytes() <= room);
    }

    void a_service_is_told_apart_by_what_decides_its_answers() {
        ClientSettings deepl;
        deepl.engine = u"deepl"_s;
        deepl.api_key = u"s3cret-key:fx"_s;
        ClientSettings other_key = deepl;
        other_key.api_key = u"other-key:fx"_s;
        ClientSettings other_address = deepl;
        other_address.endpoint = QUrl(u"https://api.deepl.com"_s);
        ClientSettings apertium;
        ClientSettings other_pairs;
        other_pairs.apertium.data_folder = u"/opt/apertium"_s;
        ClientSettings apy;
        apy.endpoint = QUrl(u"http://127.0.0.1:2737"_s);
        const QList<QByteArray> identities{
            service_identity(deepl),         service_identity(other_key),
            service_identity(other_address), service_identity(apertium),
            service_identity(other_pairs),   service_identity(apy)};
        for (qsizetype i = 0; i < identities.size(); ++i) {
            for (qsizetype j = i + 1; j < identities.size(); ++j)
                QVERIFY2(identities[i] != identities[j], qPrintable(QString::number(i * 10 + j)));
        }
        QCOMPARE(service_identity(deepl), service_identity(ClientSettings(deepl)));
        // The key itself is never part of it.
        QVERIFY(!identities[0].contains("s3cret"));
        QVERIFY(!identities[1].contains("other-key"));
    }

    // The window's run over a remembering client, as the program does it.
    void a_second_press_asks_no_service() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(u"out"_s));
        const QString out = dir.filePath(u"out"_s);
        QStringList files;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            files.append(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(write_file(files.back(), QByteArray("text of ") + name));
        }
        RecordingDialogs dialogs;
        const auto press = [&] { run_translation({u"es"_s, files, out}, *m_client, dialogs); };

        press();
        QCOMPARE(m_fake->calls.size(), 3);
        QVERIFY(QFile::remove(out + u"/b.txt"_s));
        press();  // unchanged: the same files are written, and nothing is asked for
        QCOMPARE(m_fake->calls.size(), 3);
        QVERIFY(m_fake->ahead.size() == 3);  // nor hinted at
        QCOMPARE(read_file(out + u"/b.txt"_s), "TEXT OF B.TXT"_ba);

        QVERIFY(write_file(files[1], "text of b.txt, changed"_ba));
        press();
        QCOMPARE(texts_of(m_fake->calls.mid(3)), QStringList{u"text of b.txt, changed"_s});
        QCOMPARE(read_file(out + u"/b.txt"_s), "TEXT OF B.TXT, CHANGED"_ba);
        QCOMPARE(dialogs.boxes.size(), 3);
        for (const RecordingDialogs::Box& box : std::as_const(dialogs.boxes))
            QCOMPARE(box.title, u"Success"_s);
    }

    void after_a_failure_only_the_files_not_yet_translated_are_asked_for() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(u"out"_s));
        QStringList files;
        for (int i = 1; i <= 5; ++i) {
            files.append(dir.filePath(u"%1.txt"_s.arg(i)));
            QVERIFY(write_file(files.back(), "file " + QByteArray::number(i)));
        }
        RecordingDialogs dialogs;
        m_fake->fail_marker = u"file 3"_s;  // the quota runs out at the third file
        run_translation({u"es"_s, files, dir.filePath(u"out"_s)}, *m_client, dialogs);
        QCOMPARE(dialogs.boxes.last().title, u"Translation Error"_s);
        QCOMPARE(texts_of(m_fake->calls), (QStringList{u"file 1"_s, u"file 2"_s, u"file 3"_s}));

        m_fake->fail_marker.clear();
        m_fake->calls.clear();
        run_translation({u"es"_s, files, dir.filePath(u"out"_s)}, *m_client, dialogs);
        QCOMPARE(dialogs.boxes.last().title, u"Success"_s);
        QCOMPARE(texts_of(m_fake->calls), (QStringList{u"file 3"_s, u"file 4"_s, u"file 5"_s}));
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(read_file(dir.filePath(u"out/%1.txt"_s.arg(i))),
                     "FILE " + QByteArray::number(i));
    }

private:
    FakeTranslationClient* m_fake = nullptr;
    std::optional<RememberingClient> m_client;
};

QTEST_MAIN(TestRememberingClient)
#include "test_remembering_client.moc"
