// SPDX-License-Identifier: MIT
#include "dialogs/qt_dialogs.h"
#include "fake_translation_client.h"
#include "file_helpers.h"
#include "file_translator.h"
#include "modal_dialogs.h"
#include "recording_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using Box = RecordingDialogs::Box;

namespace {

// The pointer over the window: "usual", "busy" or another shape's number.
QString pointer() {
    // This is the top of the application's stack of override cursors, and null when the stack is
    // empty. A widget's own cursor does not show here.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (!cursor) return u"usual"_s;
    return cursor->shape() == Qt::WaitCursor ? u"busy"_s : QString::number(cursor->shape());
}

// Ways a press or a close reaches the window.
enum class Press {
    Nothing,
    // Handled before the sending call returns, whereas a posted close waits until an event loop
    // runs.
    CloseSent,
    ClosePosted,
    ClosePostedAndDelivered,
    TranslateCalled,
    ClickedByProgram,
    ClickQueued,
    AccessibilityPress,  // what an assistive tool's "press" does: an animated click
    MouseClick,
    MouseClickPosted,
    SpaceKey,
};

// The window's buttons.
enum class Button { Translate, SelectInputFiles, SelectOutputFolder };

// When during a run a close is asked for.
enum class When { WhileTranslating, WhileTheBoxShows };

// Leaves a press and a release in the event queue and returns before either is delivered, as real
// input would wait while the program is busy. The queue owns the two events and deletes them.
void post_mouse_click(QWidget* widget) {
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                        Qt::LeftButton, Qt::LeftButton, {}));
    // The last button argument is the set still held down: the left one during the press, none
    // once it is released.
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton, {}));
}

}  // namespace

// Drives a FileTranslator in a real window, with a fake client and recorded dialogs in place of
// the network and the user. The real_ tests use QtDialogs itself instead. Most run tests start
// with ready_to_translate() and act in the middle of a run through the hooks m_client->answer and
// m_dialogs->while_shown.
class TestFileTranslator : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The window has to exist first, as m_app is built on a reference to it.
        m_window.emplace();
        auto client = std::make_unique<FakeTranslationClient>();
        auto dialogs = std::make_unique<RecordingDialogs>();
        // Taken before the moves below, which leave both unique_ptrs empty. The raw pointers let
        // the tests steer objects that m_app then owns.
        m_client = client.get();
        m_dialogs = dialogs.get();
        m_app.emplace(*m_window, std::move(client), std::move(dialogs));
        m_window->show();
        // Until the window is exposed its layout may not be settled, and the geometry checks and
        // mouse clicks depend on that.
        QVERIFY(QTest::qWaitForWindowExposed(&*m_window));
    }
    void cleanup() {
        // The reverse of the order in init: m_app goes while the window it refers to is still
        // there. m_client and m_dialogs must not be used from here until the next init.
        m_app.reset();
        m_window.reset();
        m_dir.reset();
        // Checked after every test, so a run that ends without taking its busy pointer back fails
        // whichever way it ended.
        QCOMPARE(pointer(), u"usual"_s);
    }

    void window_make_up() {
        QCOMPARE(m_window->windowTitle(), u"File Translator"_s);
        QCOMPARE(m_window->size(), QSize(400, 250));
        // Listed from top to bottom, since the loop below measures each widget against the one
        // before it.
        const QList<QWidget*> expected{m_app->select_input_button, m_app->select_output_button,
                                       m_app->language_label, m_app->language_entry,
                                       m_app->translate_button};
        QCOMPARE(m_app->select_input_button->text(), u"Select Input Files"_s);
        QCOMPARE(m_app->select_output_button->text(), u"Select Output Folder"_s);
        QCOMPARE(m_app->language_label->text(), u"Enter Target Language Code:"_s);
        QCOMPARE(m_app->language_entry->text(), QString());
        QCOMPARE(m_app->translate_button->text(), u"Translate"_s);
        QVERIFY(m_app->input_files.isEmpty());
        QVERIFY(m_app->output_folder.isEmpty());

        int bottom_of_previous = 0;
        for (QWidget* widget : expected) {
            const QRect geometry = widget->geometry();
            QCOMPARE(widget->parentWidget(), &*m_window);
            QCOMPARE(geometry.size(), widget->sizeHint());  // natural size, not stretched
            // One pixel is allowed for rounding: a widget 100 wide at x = 150 covers 150 to 249,
            // and its centre comes out as 199, not 200.
            QVERIFY(qAbs(geometry.center().x() - m_window->width() / 2) <= 1);
            // The first widget starts 5 below the window's top edge and the others 10 below their
            // neighbour. QRect::bottom() is the last row inside, hence the + 1: a height of 30
            // from top 5 gives bottom 34, so the next widget must start at 35 + 10 = 45.
            QCOMPARE(geometry.top() - bottom_of_previous, widget == expected.front() ? 5 : 10);
            bottom_of_previous = geometry.bottom() + 1;
        }
    }

    void choosers_replace_the_selections() {
        m_dialogs->next_input_files = {u"/a/one.txt"_s, u"/b/two.txt"_s};
        m_dialogs->next_output_folder = u"/out"_s;
        // Real clicks, so the connections from the buttons to the choosers are tested too.
        QTest::mouseClick(m_app->select_input_button, Qt::LeftButton);
        QTest::mouseClick(m_app->select_output_button, Qt::LeftButton);
        QCOMPARE(m_app->input_files, (QStringList{u"/a/one.txt"_s, u"/b/two.txt"_s}));
        QCOMPARE(m_app->output_folder, u"/out"_s);

        // One file remains after this, not three: a new choice replaces the old one and is not
        // added to it.
        m_dialogs->next_input_files = {u"/c/three.txt"_s};
        QTest::mouseClick(m_app->select_input_button, Qt::LeftButton);
        QCOMPARE(m_app->input_files, QStringList{u"/c/three.txt"_s});

        // A cancelled chooser answers nothing, which empties the selection.
        m_dialogs->next_input_files.clear();
        m_dialogs->next_output_folder.clear();
        QTest::mouseClick(m_app->select_input_button, Qt::LeftButton);
        QTest::mouseClick(m_app->select_output_button, Qt::LeftButton);
        QVERIFY(m_app->input_files.isEmpty());
        QVERIFY(m_app->output_folder.isEmpty());
        QVERIFY(m_dialogs->boxes.isEmpty());
    }

    void return_in_the_entry_starts_nothing() {
        QTest::keyClicks(m_app->language_entry, u"es"_s);
        QTest::keyClick(m_app->language_entry, Qt::Key_Return);
        QTest::keyClick(m_app->language_entry, Qt::Key_Enter);
        // A run ends in a box even with nothing chosen, so no box means that neither the main
        // Return key nor the keypad's Enter started one.
        QVERIFY(m_dialogs->boxes.isEmpty());
    }

    void translate_runs_and_changes_nothing_in_the_window() {
        QTemporaryDir dir;
        // No input files are chosen, so the run has nothing to translate and still ends in
        // success.
        m_dialogs->next_output_folder = dir.path();
        QTest::mouseClick(m_app->select_output_button, Qt::LeftButton);
        // Spaces and capitals around a known code are accepted, but the entry must keep the text
        // as it was typed.
        QTest::keyClicks(m_app->language_entry, u" ES "_s);
        QTest::mouseClick(m_app->translate_button, Qt::LeftButton);
        QCOMPARE(
            m_dialogs->boxes,
            (QList<Box>{{Box::Information, u"Success"_s, u"Files translated successfully."_s}}));
        QCOMPARE(m_app->language_entry->text(), u" ES "_s);
        QCOMPARE(m_app->output_folder, dir.path());
        for (QWidget* widget : m_window->findChildren<QWidget*>()) QVERIFY(widget->isEnabled());

        m_app->language_entry->clear();
        QTest::mouseClick(m_app->translate_button, Qt::LeftButton);
        QCOMPARE(m_dialogs->boxes.last().title, u"Invalid Language"_s);
    }

    void busy_pointer_from_the_press_to_the_box_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("fail_marker");
        QTest::addColumn<bool>("output_folder_exists");
        QTest::addColumn<QString>("title");
        // The number of texts that got an answer, and so how many times the pointer is sampled.
        // With the output folder missing it is 1: the first text is translated before writing it
        // fails.
        QTest::addColumn<int>("translated");
        QTest::newRow("success") << u"es"_s << QString() << true << u"Success"_s << 2;
        // The marker "second" occurs in the second file's text only, so the first file gets
        // through.
        QTest::newRow("translation error")
            << u"es"_s << u"second"_s << true << u"Translation Error"_s << 1;
        QTest::newRow("file error") << u"es"_s << QString() << false << u"File Error"_s << 1;
        QTest::newRow("invalid language")
            << u"klingon"_s << QString() << true << u"Invalid Language"_s << 0;
    }
    void busy_pointer_from_the_press_to_the_box() {
        QFETCH(QString, language);
        QFETCH(QString, fail_marker);
        QFETCH(bool, output_folder_exists);
        QFETCH(QString, title);
        QFETCH(int, translated);
        QVERIFY(ready_to_translate());
        m_app->language_entry->setText(language);
        // Removed after it was chosen, so the window still holds a path that no longer exists.
        if (!output_folder_exists) QVERIFY(QDir(m_app->output_folder).removeRecursively());
        m_client->fail_marker = fail_marker;
        QStringList while_translating;
        // The client calls this in the middle of the run, which makes it the place to see the
        // pointer while a translation is under way.
        m_client->answer = [&](const QString& text) {
            while_translating.append(pointer());
            return text.toUpper();
        };
        QString over_the_box;
        m_dialogs->while_shown = [&] { over_the_box = pointer(); };
        // The attribute is recorded beside the shape because a widget given an arrow of its own
        // has the same shape as one that inherits it. findChildren leaves out the window itself,
        // so it is added.
        const auto own_pointers = [this] {
            QList<std::pair<bool, Qt::CursorShape>> pointers;
            QList<QWidget*> widgets = m_window->findChildren<QWidget*>();
            widgets.append(&*m_window);
            for (QWidget* widget : widgets)
                pointers.append(
                    {widget->testAttribute(Qt::WA_SetCursor), widget->cursor().shape()});
            return pointers;
        };
        const auto widget_pointers = own_pointers();

        QCOMPARE(pointer(), u"usual"_s);
        QTest::mouseClick(m_app->translate_button, Qt::LeftButton);
        QCOMPARE(m_dialogs->boxes.size(), 1);
        QCOMPARE(m_dialogs->boxes[0].title, title);
        // QStringList(2, "busy") holds the word twice, and a count of 0 gives an empty list, so
        // this checks the number of samples as well as their values.
        QCOMPARE(while_translating, QStringList(translated, u"busy"_s));
        QCOMPARE(over_the_box, u"usual"_s);
        QCOMPARE(pointer(), u"usual"_s);
        // The busy pointer is the application's: no widget's own was touched.
        QCOMPARE(own_pointers(), widget_pointers);
    }

    void close_asked_for_during_a_run_follows_its_box_data() {
        QTest::addColumn<Press>("close");
        QTest::addColumn<When>("when");
        QTest::addColumn<QString>("fail_marker");
        QTest::addColumn<QString>("title");
        // The control case: with no close asked for, the window stays open and the timer ends the
        // loop with 2.
        QTest::newRow("none asked")
            << Press::Nothing << When::WhileTranslating << QString() << u"Success"_s;
        QTest::newRow("sent") << Press::CloseSent << When::WhileTranslating << QString()
                              << u"Success"_s;
        QTest::newRow("posted") << Press::ClosePosted << When::WhileTranslating << QString()
                                << u"Success"_s;
        QTest::newRow("posted and delivered")
            << Press::ClosePostedAndDelivered << When::WhileTranslating << QString()
            << u"Success"_s;
        QTest::newRow("sent, then a failure")
            << Press::CloseSent << When::WhileTranslating << u"second"_s << u"Translation Error"_s;
        QTest::newRow("sent while the box shows")
            << Press::CloseSent << When::WhileTheBoxShows << QString() << u"Success"_s;
        // A box's own event loop delivers what is posted while it shows.
        QTest::newRow("delivered while the box shows")
            << Press::ClosePostedAndDelivered << When::WhileTheBoxShows << QString()
            << u"Success"_s;
        QTest::newRow("delivered while the error box shows")
            << Press::ClosePostedAndDelivered << When::WhileTheBoxShows << u"second"_s
            << u"Translation Error"_s;
    }
    void close_asked_for_during_a_run_follows_its_box() {
        QFETCH(Press, close);
        QFETCH(When, when);
        QFETCH(QString, fail_marker);
        QFETCH(QString, title);
        QVERIFY(ready_to_translate());
        m_client->fail_marker = fail_marker;
        // Worked out now, because the exchange below resets close to Nothing during the run.
        const bool asked = close != Press::Nothing;
        m_client->answer = [&](const QString& text) {
            // The exchange makes the first text ask for the close and later ones press nothing, so
            // a run of two files gets one request.
            if (when == When::WhileTranslating) press(std::exchange(close, Press::Nothing));
            return text.toUpper();
        };
        bool open_under_the_box = false;
        m_dialogs->while_shown = [&] {
            // Read before any press made here, so it tells whether a close asked for during
            // translation was held back until the box.
            open_under_the_box = m_window->isVisible();
            if (when == When::WhileTheBoxShows) press(close);
        };

        // As in the program: pressed from the application's event loop, which a close of the
        // last window ends; a program still running shortly after the run ends with 2.
        QTimer still_running;
        still_running.setSingleShot(true);
        connect(&still_running, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
        // A zero timer fires once exec() below is running, which puts the click inside the
        // application's event loop.
        QTimer::singleShot(0, m_app->translate_button, [&] {
            QTest::mouseClick(m_app->translate_button, Qt::LeftButton);
            // Reached only after the run and its box are over, so the 200 ms measure how long the
            // program outlives the run. If the close ends the loop first, exec() returns 0.
            still_running.start(200);
        });
        QCOMPARE(QApplication::exec(), asked ? 0 : 2);
        QCOMPARE(m_dialogs->boxes.size(), 1);
        QCOMPARE(m_dialogs->boxes[0].title, title);
        QVERIFY(open_under_the_box);
        QCOMPARE(m_window->isVisible(), !asked);
        // Whole translations only, and no temporary files beside them.
        QStringList written{u"first.txt"_s};
        // When the second text fails, the first file's finished translation stays and nothing is
        // left for the second.
        if (fail_marker.isEmpty()) written.append(u"second.txt"_s);
        QCOMPARE(QDir(m_app->output_folder).entryList(QDir::Files | QDir::Hidden), written);
        QCOMPARE(read_file(m_app->output_folder + u"/first.txt"_s), "THE FIRST TEXT."_ba);
    }

    void one_run_at_a_time_data() {
        QTest::addColumn<Press>("again");
        QTest::addColumn<Button>("button");
        // An animated click holds the button down for about 100 ms before it clicks. The rows that
        // use it keep the box open for 300, so the click arrives while the box shows.
        QTest::addColumn<int>("box_open_ms");  // how long the box is read
        QTest::newRow("translate called") << Press::TranslateCalled << Button::Translate << 0;
        QTest::newRow("clicked by the program")
            << Press::ClickedByProgram << Button::Translate << 0;
        QTest::newRow("click queued") << Press::ClickQueued << Button::Translate << 0;
        QTest::newRow("accessibility press")
            << Press::AccessibilityPress << Button::Translate << 300;
        QTest::newRow("mouse click") << Press::MouseClick << Button::Translate << 0;
        QTest::newRow("mouse click posted") << Press::MouseClickPosted << Button::Translate << 0;
        QTest::newRow("space key") << Press::SpaceKey << Button::Translate << 0;
        QTest::newRow("mouse click posted on a chooser")
            << Press::MouseClickPosted << Button::SelectInputFiles << 0;
        // What reaches the button past the window's input, as an assistive tool's press does.
        QTest::newRow("accessibility press on Select Input Files")
            << Press::AccessibilityPress << Button::SelectInputFiles << 300;
        QTest::newRow("accessibility press on Select Output Folder")
            << Press::AccessibilityPress << Button::SelectOutputFolder << 300;
        QTest::newRow("Select Input Files clicked by the program")
            << Press::ClickedByProgram << Button::SelectInputFiles << 0;
        QTest::newRow("Select Output Folder click queued")
            << Press::ClickQueued << Button::SelectOutputFolder << 0;
    }
    void one_run_at_a_time() {
        QFETCH(Press, again);
        QFETCH(Button, button);
        QFETCH(int, box_open_ms);
        QVERIFY(ready_to_translate());
        const QStringList chosen = m_app->input_files;
        const QString chosen_folder = m_app->output_folder;
        // Different answers from those already taken, so a chooser that opened during the run
        // would change the selections checked below.
        m_dialogs->next_input_files = {u"/elsewhere/other.txt"_s};
        m_dialogs->next_output_folder = u"/elsewhere"_s;
        // ready_to_translate() has used both choosers, so the count starts again here.
        m_dialogs->choosers_opened = 0;
        QWidget* target = button == Button::Translate          ? m_app->translate_button
                          : button == Button::SelectInputFiles ? m_app->select_input_button
                                                               : m_app->select_output_button;
        bool pressed = false;
        m_client->answer = [&](const QString& text) {
            // Pressed on the first text only. The flag also keeps a nested run, if one began, from
            // pressing again for each of its own texts.
            if (!std::exchange(pressed, true)) press(again, target);
            return text.toUpper();
        };
        // A box read for a while runs an event loop meanwhile; one closed at once runs none, so
        // whatever waits is delivered only after it, as held input is under a modal box.
        m_dialogs->while_shown = [&] {
            if (box_open_ms > 0) QTest::qWait(box_open_ms);
        };

        QTest::mouseClick(m_app->translate_button, Qt::LeftButton);
        QTest::qWait(300);  // for anything the press left waiting
        QVERIFY(pressed);
        QCOMPARE(m_dialogs->boxes.size(), 1);
        // One call for each of the two files. A second run would have made it 4.
        QCOMPARE(m_client->calls.size(), 2);
        QCOMPARE(m_dialogs->choosers_opened, 0);
        QCOMPARE(m_app->input_files, chosen);
        QCOMPARE(m_app->output_folder, chosen_folder);

        // The same press outside a run does what it does.
        m_dialogs->while_shown = [] {};
        // Shows that the press does work when nothing is running; without this, a press that
        // reached nothing would pass the checks above.
        press(again, target);
        switch (button) {
            case Button::Translate:
                // Queued, posted and animated presses act later, so the check is retried while
                // events are handled. The box ends the run, so the calls are complete by then: 2 +
                // 2 = 4.
                QTRY_COMPARE(m_dialogs->boxes.size(), 2);
                QCOMPARE(m_client->calls.size(), 4);
                break;
            case Button::SelectInputFiles:
                QTRY_COMPARE(m_app->input_files, m_dialogs->next_input_files);
                break;
            case Button::SelectOutputFolder:
                QTRY_COMPARE(m_app->output_folder, m_dialogs->next_output_folder);
                break;
        }
        QCOMPARE(m_dialogs->choosers_opened, button == Button::Translate ? 0 : 1);
    }

    // The toolkit's own choosers and boxes, driven as a user would.
    void real_file_chooser() {
        QTemporaryDir dir;
        // other.md is there as a file that the *.txt filter does not match.
        for (const char* name : {"one.txt", "two.txt", "other.md"})
            QVERIFY(write_file(dir.filePath(QString::fromLatin1(name)), {}));
        QtDialogs dialogs(&*m_window);
        bool answered = false;
        // Set up before the chooser is opened, because choose_input_files() does not return until
        // the dialog is closed.
        when_modal_shows([&](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            QVERIFY(chooser);
            QCOMPARE(chooser->fileMode(), QFileDialog::ExistingFiles);
            QCOMPARE(chooser->nameFilters(), QStringList{u"Text Files (*.txt)"_s});
            QCOMPARE(chooser->defaultSuffix(), u"txt"_s);
            chooser->setDirectory(dir.path());
            // This is the object name of the entry inside Qt's own file dialog, so the test relies
            // on that dialog being used and not the platform's.
            auto* name_edit = chooser->findChild<QLineEdit*>(u"fileNameEdit"_s);
            QVERIFY(name_edit);
            // Pasted rather than typed, so the completer's pop-up does not take the Return.
            name_edit->setText(u"\"two.txt\" \"one.txt\""_s);
            answered = true;
            QTest::keyClick(name_edit, Qt::Key_Return);
        });
        const QStringList chosen = dialogs.choose_input_files();
        // A failed QVERIFY inside the handler leaves only the handler. The flag shows that it got
        // as far as the answer.
        QVERIFY(answered);
        QCOMPARE(chosen, (QStringList{dir.filePath(u"two.txt"_s), dir.filePath(u"one.txt"_s)}));

        when_modal_shows([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        QVERIFY(dialogs.choose_input_files().isEmpty());
    }

    void real_folder_chooser() {
        QTemporaryDir dir;
        QtDialogs dialogs(&*m_window);
        when_modal_shows([&](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            QVERIFY(chooser);
            QCOMPARE(chooser->fileMode(), QFileDialog::Directory);
            chooser->setDirectory(dir.path());
            // QFileDialog makes accept() protected, while QDialog has it public. Called through
            // the base it still runs the file dialog's own version, as it is virtual.
            static_cast<QDialog*>(chooser)->accept();  // choose the folder it shows
        });
        QCOMPARE(dialogs.choose_output_folder(), dir.path());

        when_modal_shows([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        // A cancelled chooser gives an empty string, which the window then takes as no folder
        // chosen.
        QCOMPARE(dialogs.choose_output_folder(), QString());
    }

    void real_message_boxes_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::newRow("error") << true << QMessageBox::Critical;
        QTest::newRow("information") << false << QMessageBox::Information;
    }
    void real_message_boxes() {
        QFETCH(bool, error);
        QFETCH(QMessageBox::Icon, icon);
        QtDialogs dialogs(&*m_window);
        bool seen = false;
        when_modal_shows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), u"Title"_s);
            QCOMPARE(box->text(), u"Some text."_s);
            QCOMPARE(box->icon(), icon);
            // A single button means the click below is the one answer the box offers, and that
            // click lets the blocking show call return.
            QCOMPARE(box->buttons().size(), 1);
            seen = true;
            QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
        });
        if (error) {
            dialogs.show_error(u"Title"_s, u"Some text."_s);
        } else {
            dialogs.show_information(u"Title"_s, u"Some text."_s);
        }
        QVERIFY(seen);
    }

private:
    // Two files chosen, an output folder chosen and a target typed in; false when the files
    // could not be made, so call it as QVERIFY(ready_to_translate()).
    [[nodiscard]] bool ready_to_translate() {
        // Kept in a member, not a local, because the files must outlast this call; cleanup deletes
        // the folder after m_app is gone.
        m_dir.emplace();
        if (!m_dir->isValid() || !QDir(m_dir->path()).mkpath(u"out"_s)) {
            qWarning("Could not make the folders: %s", qPrintable(m_dir->errorString()));
            return false;
        }
        // The two texts differ in "first" and "second", which is what a fail_marker picks one of
        // them out by.
        if (!write_file(m_dir->filePath(u"first.txt"_s), "The first text."_ba) ||
            !write_file(m_dir->filePath(u"second.txt"_s), "The second text."_ba))
            return false;
        m_dialogs->next_input_files = {m_dir->filePath(u"first.txt"_s),
                                       m_dir->filePath(u"second.txt"_s)};
        m_dialogs->next_output_folder = m_dir->filePath(u"out"_s);
        // The slots are called directly and take the answers set just above, so those must be in
        // place first.
        m_app->select_input_files();
        m_app->select_output_folder();
        m_app->language_entry->setText(u"es"_s);
        return true;
    }

    // The mouse, key and click ways need a target, and the click ones need it to be a button. The
    // closes act on the window and TranslateCalled on m_app, so they do without.
    void press(Press how, QWidget* target = nullptr) {
        auto* button = qobject_cast<QAbstractButton*>(target);
        switch (how) {
            case Press::Nothing:
                break;
            case Press::CloseSent: {
                // An event on the stack will do here, as sendEvent has finished with it on return.
                // Posted ones are made with new because the queue deletes them.
                QCloseEvent close;
                QCoreApplication::sendEvent(&*m_window, &close);
                break;
            }
            case Press::ClosePosted:
                QCoreApplication::postEvent(&*m_window, new QCloseEvent);
                break;
            case Press::ClosePostedAndDelivered:
                QCoreApplication::postEvent(&*m_window, new QCloseEvent);
                // Delivers the close at once, from inside whichever hook called press(), so the
                // run is still on the stack when the window receives it.
                QCoreApplication::processEvents();
                break;
            case Press::TranslateCalled:
                // Goes past the button altogether, so whatever holds back a second run has to work
                // for a direct call too.
                m_app->translate();
                break;
            case Press::ClickedByProgram:
                // Sends no mouse or key event, so blocking the window's input would not stop it.
                // The queued and animated clicks below share this but come later.
                button->click();
                break;
            case Press::ClickQueued:
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
                break;
            case Press::AccessibilityPress:
                button->animateClick();
                break;
            case Press::MouseClick:
                QTest::mouseClick(target, Qt::LeftButton);
                break;
            case Press::MouseClickPosted:
                post_mouse_click(target);
                break;
            case Press::SpaceKey:
                QTest::keyClick(target, Qt::Key_Space);
                break;
        }
    }

    std::optional<QTemporaryDir> m_dir;
    // Members are destroyed in reverse order, so m_app, declared after the window, goes before it
    // even when cleanup has not reset them.
    std::optional<QWidget> m_window;
    std::optional<FileTranslator> m_app;
    FakeTranslationClient* m_client = nullptr;
    RecordingDialogs* m_dialogs = nullptr;
};

// Makes a QApplication, which widgets need.
QTEST_MAIN(TestFileTranslator)
#include "test_file_translator.moc"
