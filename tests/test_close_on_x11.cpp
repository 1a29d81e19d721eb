// SPDX-License-Identifier: MIT
#include "dialogs/qt_dialogs.h"
#include "fake_translation_client.h"
#include "file_helpers.h"
#include "file_translator.h"
#include "modal_dialogs.h"
#include "recording_notifications.h"

#include <xcb/xcb.h>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A window manager on the display: it asks windows to close as the one of a desktop does when
// the user clicks a window's close button or picks Close on the task bar, by a WM_DELETE_WINDOW
// message from a connection of its own.
class WindowManager {
public:
    WindowManager() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~WindowManager() { xcb_disconnect(m_connection); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool connected() const { return !xcb_connection_has_error(m_connection); }

    void ask_to_close(WId window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(window);
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
        // Until the program's connection has it waiting, whatever the program does meanwhile.
        round_trip();
    }

private:
    xcb_atom_t atom(const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                m_connection,
                xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(qstrlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    // A round trip: the server has sent the message on by the time it answers.
    void round_trip() {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        QThread::msleep(50);  // and the program's reader thread has taken it in
    }

    xcb_connection_t* m_connection;
};

// Qt's own boxes, with a moment just before each box shows.
class BoxesWithAMomentBefore final : public Dialogs {
public:
    explicit BoxesWithAMomentBefore(QWidget* window) : m_boxes(window) {}

    QStringList choose_input_files() override { return m_boxes.choose_input_files(); }
    QString choose_output_folder() override { return m_boxes.choose_output_folder(); }
    void show_error(const QString& title, const QString& text) override {
        titles.append(title);
        before_the_box();
        m_boxes.show_error(title, text);
    }
    void show_information(const QString& title, const QString& text) override {
        titles.append(title);
        before_the_box();
        m_boxes.show_information(title, text);
    }

    std::function<void()> before_the_box = [] {};
    QStringList titles;

private:
    QtDialogs m_boxes;
};

// The task bar is no part of these tests, nor are notifications (RecordingNotifications).
class NoTaskbar final : public TaskbarProgress {
public:
    void show_progress(double) override {}
    void hide_progress() override {}
};

enum class Asked {
    Nothing,
    WhileTranslating,
    JustBeforeTheBox,
    WhileTheBoxShows,
    TheBoxToClose,
    JustAfterTheBox,
    // As Qt's Wayland platform passes on the compositor's request: QWindow::close().
    ThroughQtWhileTheBoxShows,
};

}  // namespace

// Requests to close the window that the X11 window system makes during a run, at every moment of
// it: the program ends once the run's box is closed. Qt itself drops a request to close a window
// that a modal box blocks. Runs on an X display of its own (xvfb-run); one row asks as Qt's
// Wayland platform does.
class TestCloseOnX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != "xcb"_L1)
            QSKIP(
                "needs an X display: CTest runs this under xvfb-run, which scripts/install-deps "
                "installs");
        QVERIFY(m_window_manager.connected());
    }

    void the_program_ends_after_the_box_data() {
        QTest::addColumn<Asked>("asked");
        QTest::addColumn<QString>("fail_marker");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("ends");
        QTest::newRow("nothing asked") << Asked::Nothing << QString() << u"Success"_s << false;
        QTest::newRow("while translating")
            << Asked::WhileTranslating << QString() << u"Success"_s << true;
        QTest::newRow("just before the box")
            << Asked::JustBeforeTheBox << QString() << u"Success"_s << true;
        QTest::newRow("just before the error box")
            << Asked::JustBeforeTheBox << u"second"_s << u"Translation Error"_s << true;
        QTest::newRow("while the box shows")
            << Asked::WhileTheBoxShows << QString() << u"Success"_s << true;
        QTest::newRow("while the error box shows")
            << Asked::WhileTheBoxShows << u"second"_s << u"Translation Error"_s << true;
        QTest::newRow("through Qt while the box shows")
            << Asked::ThroughQtWhileTheBoxShows << QString() << u"Success"_s << true;
        // Many times: a request lost now and then is lost to a race.
        for (int round = 1; round <= 10; ++round) {
            QTest::addRow("just after the box, round %d", round)
                << Asked::JustAfterTheBox << QString() << u"Success"_s << true;
            QTest::addRow("just after the error box, round %d", round)
                << Asked::JustAfterTheBox << u"second"_s << u"Translation Error"_s << true;
        }
        // A request to close the box closes the box alone.
        QTest::newRow("the box asked to close")
            << Asked::TheBoxToClose << QString() << u"Success"_s << false;
    }
    void the_program_ends_after_the_box() {
        QFETCH(Asked, asked);
        QFETCH(QString, fail_marker);
        QFETCH(QString, title);
        QFETCH(bool, ends);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(u"out"_s));
        QVERIFY(write_file(dir.filePath(u"first.txt"_s), "The first text."_ba));
        QVERIFY(write_file(dir.filePath(u"second.txt"_s), "The second text."_ba));

        QWidget window;
        auto client = std::make_unique<FakeTranslationClient>();
        auto boxes = std::make_unique<BoxesWithAMomentBefore>(&window);
        client->fail_marker = fail_marker;
        client->answer = [&](const QString& text) {
            if (asked == Asked::WhileTranslating && text.contains(u"first"_s))
                m_window_manager.ask_to_close(window.winId());
            return text.toUpper();
        };
        boxes->before_the_box = [&] {
            if (asked == Asked::JustBeforeTheBox) m_window_manager.ask_to_close(window.winId());
        };
        const BoxesWithAMomentBefore& shown = *boxes;
        FileTranslator app(window, std::move(client), std::move(boxes),
                           std::make_unique<NoTaskbar>(),
                           std::make_unique<RecordingNotifications>());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList inputs{dir.filePath(u"first.txt"_s), dir.filePath(u"second.txt"_s)};
        app.input_files = inputs;  // as the choosers would
        app.output_folder = dir.filePath(u"out"_s);
        app.language_entry->setText(u"es"_s);

        bool box_seen = false;
        when_modal_shows([&](QWidget* box) {
            box_seen = qobject_cast<QMessageBox*>(box) != nullptr;
            if (asked == Asked::WhileTheBoxShows) m_window_manager.ask_to_close(window.winId());
            if (asked == Asked::ThroughQtWhileTheBoxShows) window.windowHandle()->close();
            if (asked == Asked::TheBoxToClose) {
                m_window_manager.ask_to_close(box->winId());
                QTRY_VERIFY(!box->isVisible());
                return;
            }
            QTest::qWait(100);  // the user reads the box
            QVERIFY(window.isVisible());
            QTest::mouseClick(qobject_cast<QMessageBox*>(box)->buttons().front(), Qt::LeftButton);
            if (asked == Asked::JustAfterTheBox) m_window_manager.ask_to_close(window.winId());
        });
        // Pressed from the application's event loop, which the window's close ends; a program
        // still running a while after the run ends with 2.
        QTimer still_running;
        still_running.setSingleShot(true);
        connect(&still_running, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
        QTimer::singleShot(0, app.translate_button, [&] {
            QTest::mouseClick(app.translate_button, Qt::LeftButton);
            still_running.start(500);
        });
        QCOMPARE(QApplication::exec(), ends ? 0 : 2);
        QVERIFY(box_seen);
        QCOMPARE(shown.titles, QStringList{title});
        QCOMPARE(window.isVisible(), !ends);
    }

private:
    WindowManager m_window_manager;
};

QTEST_MAIN(TestCloseOnX11)
#include "test_close_on_x11.moc"
