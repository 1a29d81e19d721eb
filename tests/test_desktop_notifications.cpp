// SPDX-License-Identifier: MIT
#include "fake_translation_client.h"
#include "file_helpers.h"
#include "file_translator.h"
#include "private_session_bus.h"
#include "recording_dialogs.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <optional>

using namespace Qt::StringLiterals;
using Box = RecordingDialogs::Box;

namespace {

const QString desktop_id = u"io.github.filetranslator.FileTranslator"_s;
const QString service_name = u"org.freedesktop.Notifications"_s;
const QString service_path = u"/org/freedesktop/Notifications"_s;
// Sent by the test after a run, on the program's own connection to the bus: it reaches the
// service after anything the run sent.
const QString last_word = u"The test's own, after the run"_s;

// A desktop's notification service, on a connection of its own as the desktop's is, recording
// each notification it is asked to show.
class NotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Request {
        QString app_name;
        uint replaces_id;
        QString app_icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expire_timeout;
    };

    explicit NotificationService(const QString& address)
        : m_bus(QDBusConnection::connectToBus(address, u"notification service"_s)) {
        m_registered = m_bus.registerObject(service_path, this, QDBusConnection::ExportAllSlots) &&
                       m_bus.registerService(service_name);
    }
    ~NotificationService() override {
        m_bus.unregisterService(service_name);
        QDBusConnection::disconnectFromBus(u"notification service"_s);
    }
    Q_DISABLE_COPY_MOVE(NotificationService)

    bool registered() const { return m_registered; }
    QList<Request> calls;

public slots:
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expire_timeout) {
        calls.append(
            {app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout});
        return static_cast<uint>(calls.size());
    }

private:
    QDBusConnection m_bus;
    bool m_registered = false;
};

void send_last_word() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service_name, service_path, u"org.freedesktop.Notifications"_s, u"Notify"_s);
    call << QString() << 0U << QString() << last_word << QString() << QStringList() << QVariantMap()
         << -1;
    QDBusConnection::sessionBus().send(call);
}

// Makes window the active one, as the user's going to it does.
[[nodiscard]] bool activate(QWidget& window) {
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

}  // namespace

class TestDesktopNotifications : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (without_session_bus()) return;
        if (!PrivateSessionBus::daemon_installed())
            QSKIP("dbus-daemon is not installed; scripts/install-deps installs it");
        QVERIFY(!m_bus.start().isEmpty());
    }
    void init() {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath(u"out"_s));
        for (const QString& name : {u"first.txt"_s, u"second.txt"_s})
            QVERIFY(write_file(m_dir->filePath(name), name.toUtf8()));
    }

    // The program as the desktop runs it, with the plugin installed beside it, and the user at
    // its window or at another as the batch ends; while its box shows, they go to the other.
    void notified_when_the_batch_ends_away_from_the_window_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("output_folder");
        QTest::addColumn<bool>("at_the_window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("summary");  // empty: no notification
        const QStringList two{u"first.txt"_s, u"second.txt"_s};
        QTest::newRow("two files")
            << u"es"_s << two << true << false << u"Success"_s << u"Translated 2 files"_s;
        QTest::newRow("one file") << u"es"_s << QStringList{u"first.txt"_s} << true << false
                                  << u"Success"_s << u"Translated 1 file"_s;
        QTest::newRow("translation error")
            << u"es"_s << two << true << false << u"Translation Error"_s << u"Translation Error"_s;
        QTest::newRow("file error") << u"es"_s << QStringList{u"first.txt"_s, u"missing.txt"_s}
                                    << true << false << u"File Error"_s << u"File Error"_s;
        QTest::newRow("translated at the window")
            << u"es"_s << two << true << true << u"Success"_s << QString();
        QTest::newRow("failed at the window")
            << u"es"_s << two << true << true << u"Translation Error"_s << QString();
        QTest::newRow("invalid language")
            << u"klingon"_s << two << true << false << u"Invalid Language"_s << QString();
        QTest::newRow("no output folder")
            << u"es"_s << two << false << false << u"No Output Folder"_s << QString();
    }
    void notified_when_the_batch_ends_away_from_the_window() {
        if (without_session_bus()) QSKIP("runs with the bus");
        QFETCH(QString, language);
        QFETCH(QStringList, files);
        QFETCH(bool, output_folder);
        QFETCH(bool, at_the_window);
        QFETCH(QString, box);
        QFETCH(QString, summary);
        NotificationService service(m_bus.address());
        QVERIFY(service.registered());
        QWidget window;
        QWidget elsewhere;  // another window the user may be at
        auto client = std::make_unique<FakeTranslationClient>();
        client->fail_marker = u"second"_s;
        if (box != "Translation Error"_L1) client->fail_marker.clear();
        auto dialogs = std::make_unique<RecordingDialogs>();
        RecordingDialogs* boxes = dialogs.get();
        FileTranslator app(window, std::move(client), std::move(dialogs));
        for (const QString& file : std::as_const(files))
            app.input_files.append(m_dir->filePath(file));
        if (output_folder) app.output_folder = m_dir->filePath(u"out"_s);
        app.language_entry->setText(language);
        elsewhere.show();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(activate(at_the_window ? window : elsewhere));

        std::optional<bool> notified_by_the_box;
        bool left_or_came = false;
        boxes->while_shown = [&] {
            // The notification comes as the batch ends, not once the box is closed.
            if (!summary.isEmpty())
                notified_by_the_box = QTest::qWaitFor([&] { return !service.calls.isEmpty(); });
            left_or_came = activate(at_the_window ? elsewhere : window);
        };
        app.translate_button->click();
        QCOMPARE(boxes->boxes.size(), 1);
        QCOMPARE(boxes->boxes[0].title, box);
        QVERIFY(left_or_came);

        send_last_word();
        QTRY_VERIFY(!service.calls.isEmpty() && service.calls.last().summary == last_word);
        service.calls.removeLast();
        if (summary.isEmpty()) {
            QCOMPARE(service.calls.size(), 0);
            return;
        }
        QCOMPARE(notified_by_the_box, true);
        QCOMPARE(service.calls.size(), 1);
        const NotificationService::Request& notify = service.calls[0];
        QCOMPARE(notify.summary, summary);
        QCOMPARE(notify.body, QString());
        QCOMPARE(notify.app_name, u"File Translator"_s);
        QCOMPARE(notify.app_icon, desktop_id);
        QCOMPARE(notify.hints, (QVariantMap{{u"desktop-entry"_s, desktop_id}}));
        QCOMPARE(notify.replaces_id, 0U);
        QCOMPARE(notify.actions, QStringList());
        QCOMPARE(notify.expire_timeout, -1);
    }

    // With no notification service on the bus, or no bus at all, runs end as they always do, and
    // nothing is said about it. The test without a bus runs in a copy of this program with none in
    // its environment from its start.
    void without_a_service_runs_go_on() {
        if (without_session_bus()) QSKIP("runs with the bus");
        runs_go_on_away_from_the_window();
        if (QTest::currentTestFailed()) return;
        // The bus answers after it has dealt with all the program sent before.
        const QDBusMessage answer = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                           u"org.freedesktop.DBus.Peer"_s, u"Ping"_s));
        QCOMPARE(answer.type(), QDBusMessage::ReplyMessage);
        QTest::qWait(100);  // for anything that would be said on its way back
    }
    void without_a_session_bus_runs_go_on() {
        if (without_session_bus()) {
            QVERIFY(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
            runs_go_on_away_from_the_window();
            return;
        }
        const CopyWithoutBus copy =
            run_copy_without_session_bus(u"without_a_session_bus_runs_go_on"_s);
        QVERIFY2(copy.finished, copy.output.constData());
        QVERIFY2(copy.output.contains(
                     "PASS   : TestDesktopNotifications::without_a_session_bus_runs_go_on()"),
                 copy.output.constData());
        // Nothing but the test's own report, where libdbus would print by itself; what Qt says
        // goes into the report, and fails the copy from its first run on.
        static const QRegularExpression report(
            uR"(^(\*{9} .*|Config: .*|(PASS|SKIP|QWARN) +: .*|Totals: .*|\s*)$)"_s);
        for (const QString& line : QString::fromUtf8(copy.output).split(u'\n'))
            QVERIFY2(report.match(line).hasMatch(), qPrintable(line));
    }

private:
    // A successful batch and a failing one, each ending while another window is the active one.
    void runs_go_on_away_from_the_window() {
        QWidget window;
        QWidget elsewhere;
        auto client = std::make_unique<FakeTranslationClient>();
        client->fail_marker = u"second"_s;
        auto dialogs = std::make_unique<RecordingDialogs>();
        RecordingDialogs* boxes = dialogs.get();
        FileTranslator app(window, std::move(client), std::move(dialogs));
        app.output_folder = m_dir->filePath(u"out"_s);
        app.language_entry->setText(u"es"_s);
        window.show();
        elsewhere.show();
        QVERIFY(activate(elsewhere));
        // From here on, as showing a window on the offscreen platform has its own warning.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        app.input_files = {m_dir->filePath(u"first.txt"_s)};
        app.translate_button->click();
        app.input_files.append(m_dir->filePath(u"second.txt"_s));
        app.translate_button->click();
        const QList<Box> expected{
            {Box::Information, u"Success"_s, u"Files translated successfully."_s},
            {Box::Error, u"Translation Error"_s, u"The service is down for maintenance."_s}};
        QCOMPARE(boxes->boxes, expected);
        QCOMPARE(read_file(m_dir->filePath(u"out/first.txt"_s)), "FIRST.TXT"_ba);
    }

    PrivateSessionBus m_bus;
    std::optional<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestDesktopNotifications)
#include "test_desktop_notifications.moc"
