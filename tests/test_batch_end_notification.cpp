// SPDX-License-Identifier: MIT
#include "batch_end_notification.h"
#include "recording_notifications.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Notification = RecordingNotifications::Notification;

class TestBatchEndNotification : public QObject {
    Q_OBJECT

private slots:
    // What a batch's end says, and only to a user away from the window, as it is when the batch
    // ends (activity is set to active_before, then to active as the end is told).
    void told_only_away_from_the_window_data() {
        QTest::addColumn<int>("files");  // below 0: failed
        QTest::addColumn<bool>("active_before");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("summary");  // empty: no notification
        QTest::newRow("two files") << 2 << false << false << u"Translated 2 files"_s;
        QTest::newRow("one file") << 1 << false << false << u"Translated 1 file"_s;
        QTest::newRow("no files") << 0 << false << false << u"Translated 0 files"_s;
        QTest::newRow("many files") << 1500 << false << false << u"Translated 1500 files"_s;
        QTest::newRow("failed") << -1 << false << false << u"Translation Error"_s;
        QTest::newRow("translated at the window") << 2 << true << true << QString();
        QTest::newRow("failed at the window") << -1 << true << true << QString();
        QTest::newRow("left the window during the batch")
            << 2 << true << false << u"Translated 2 files"_s;
        QTest::newRow("came back during the batch") << -1 << false << true << QString();
    }
    void told_only_away_from_the_window() {
        QFETCH(int, files);
        QFETCH(bool, active_before);
        QFETCH(bool, active);
        QFETCH(QString, summary);
        RecordingNotifications notifications;
        bool window_active = active_before;
        int asked = 0;
        BatchEndNotification batch_end(notifications, [&] {
            ++asked;
            return window_active;
        });
        window_active = active;
        if (files >= 0) {
            batch_end.translated(files);
        } else {
            batch_end.failed(u"Translation Error"_s);
        }
        QCOMPARE(asked, 1);
        QCOMPARE(notifications.sent,
                 (summary.isEmpty() ? QList<Notification>() : QList{Notification{summary, {}}}));
    }
};

QTEST_GUILESS_MAIN(TestBatchEndNotification)
#include "test_batch_end_notification.moc"
