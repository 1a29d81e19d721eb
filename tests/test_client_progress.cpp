// SPDX-License-Identifier: MIT
#include "client_factory.h"
#include "file_helpers.h"
#include "stubbed_service.h"
#include "translation_outcome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Told = QList<std::pair<qint64, qint64>>;  // done and total bytes, as told

QString described(const Told& told) {
    QStringList steps;
    for (const auto& [done, total] : told) steps.append(u"%1/%2"_s.arg(done).arg(total));
    return steps.join(u", "_s);
}

// Told from the start to the end of the text's UTF-8 bytes, never going back, and at least
// `between` times in between: the bar moves during the text, not only when it is done.
void check_told(const Told& told, const QString& text, int between) {
    const qint64 bytes = text.toUtf8().size();
    QVERIFY2(!told.isEmpty(), "no progress told");
    QCOMPARE(told.last(), (std::pair<qint64, qint64>{bytes, bytes}));
    int inside = 0;
    for (qsizetype i = 0; i < told.size(); ++i) {
        QCOMPARE(told[i].second, bytes);
        QVERIFY2(told[i].first >= 0 && (i == 0 || told[i].first >= told[i - 1].first),
                 qPrintable(described(told)));
        inside += told[i].first > 0 && told[i].first < bytes;
    }
    QVERIFY2(inside >= between, qPrintable(described(told)));
}

// English prose in paragraphs, about size bytes of it.
QString english(qsizetype size) {
    const QStringList sentences{
        u"The dog runs in the park with my brother."_s, u"We have a house near the river."_s,
        u"My sister has a red car and a small garden."_s,
        u"They eat bread and cheese every morning."_s, u"The old man reads the newspaper."_s};
    QString text;
    for (int i = 0; text.size() < size; ++i) {
        text += sentences[i % 5] + u' ' + sentences[(i + 2) % 5] + u'\n';
        if (i % 4 == 3) text += u'\n';
    }
    return text;
}

}  // namespace

// A client tells how far it has come through a long text while it works on it, so the task bar
// can move during one long file too.
class TestClientProgress : public QObject {
    Q_OBJECT

private slots:
    // Over HTTP, as the pieces' answers come in, section by section.
    void web_services_tell_pieces_done_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<qsizetype>("section_bytes");
        QTest::addColumn<int>("between");  // times told at least, between start and end
        // Sections of 3,000 bytes: each one's end is told.
        QTest::newRow("apertium, sections") << u"apertium"_s << qsizetype(3000) << 5;
        QTest::newRow("libretranslate, sections") << u"libretranslate"_s << qsizetype(3000) << 5;
        QTest::newRow("deepl, sections") << u"deepl"_s << qsizetype(3000) << 5;
        QTest::newRow("google, sections") << u"google"_s << qsizetype(3000) << 5;
        // One section: each request's answer is told. APY and LibreTranslate take one piece a
        // request; DeepL takes 50 pieces of the hundred, so its two requests tell one step.
        QTest::newRow("apertium, pieces") << u"apertium"_s << qsizetype(1 << 20) << 50;
        QTest::newRow("libretranslate, pieces") << u"libretranslate"_s << qsizetype(1 << 20) << 50;
        QTest::newRow("deepl, pieces") << u"deepl"_s << qsizetype(1 << 20) << 1;
    }
    void web_services_tell_pieces_done() {
        QFETCH(QString, engine);
        QFETCH(qsizetype, section_bytes);
        QFETCH(int, between);
        StubbedService service;
        QVERIFY(service.start(engine));
        auto tuning = fast_tuning(2s);
        tuning.max_piece_chars = 200;
        tuning.section_bytes = section_bytes;
        const auto client = service.client(tuning);
        Told told;
        client->report_progress_to([&](qint64 done, qint64 total) { told.append({done, total}); });
        const QString text = english(20'000);
        QCOMPARE(translate_or_fail(*client, text, u"es"_s), text.toUpper());
        check_told(told, text, between);
        const QStringList problems = service.stop();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u", "_s)));
    }

    // Apertium inside the program, as the sections of a long text come out of its pipelines,
    // through a pair whose pipeline gives its input back.
    void embedded_apertium_tells_sections_done() {
        QTemporaryDir data;
        QVERIFY(QDir(data.path()).mkdir(u"modes"_s));
        const QString script = data.filePath(u"echo.sh"_s);
        QVERIFY(write_file(script, "#!/bin/sh\nexec cat\n"));
        QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
        QVERIFY(write_file(data.filePath(u"modes/eng-spa.mode"_s), "'" + script.toUtf8() + "'\n"));
        ClientSettings settings;
        settings.apertium.data_folder = data.path();
        settings.apertium.pipelines_per_pair = 2;
        const auto client = create_translation_client(settings);
        Told told;
        client->report_progress_to([&](qint64 done, qint64 total) { told.append({done, total}); });
        const QString text = english(400'000);  // six or seven sections of at most 64 KiB
        QCOMPARE(translate_or_fail(*client, text, u"es"_s), text);
        check_told(told, text, 4);
    }
};

QTEST_MAIN(TestClientProgress)
#include "test_client_progress.moc"
