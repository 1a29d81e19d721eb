// SPDX-License-Identifier: MIT
#include "fake_translation_client.h"
#include "file_translator.h"
#include "modal_dialogs.h"
#include "qt_dialogs.h"
#include "recording_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Box = RecordingDialogs::Box;

class TestFileTranslator : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_window.emplace();
        auto client = std::make_unique<FakeTranslationClient>();
        auto dialogs = std::make_unique<RecordingDialogs>();
        m_client = client.get();
        m_dialogs = dialogs.get();
        m_app.emplace(*m_window, std::move(client), std::move(dialogs));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(&*m_window));
    }
    void cleanup() {
        m_app.reset();
        m_window.reset();
    }

    void window_make_up() {
        QCOMPARE(m_window->windowTitle(), u"File Translator"_s);
        QCOMPARE(m_window->size(), QSize(400, 250));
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
            QVERIFY(qAbs(geometry.center().x() - m_window->width() / 2) <= 1);
            QCOMPARE(geometry.top() - bottom_of_previous, widget == expected.front() ? 5 : 10);
            bottom_of_previous = geometry.bottom() + 1;
        }
    }

    void choosers_replace_the_selections() {
        m_dialogs->next_input_files = {u"/a/one.txt"_s, u"/b/two.txt"_s};
        m_dialogs->next_output_folder = u"/out"_s;
        QTest::mouseClick(m_app->select_input_button, Qt::LeftButton);
        QTest::mouseClick(m_app->select_output_button, Qt::LeftButton);
        QCOMPARE(m_app->input_files, (QStringList{u"/a/one.txt"_s, u"/b/two.txt"_s}));
        QCOMPARE(m_app->output_folder, u"/out"_s);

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
        QVERIFY(m_dialogs->boxes.isEmpty());
    }

    void translate_runs_and_changes_nothing_in_the_window() {
        QTemporaryDir dir;
        m_dialogs->next_output_folder = dir.path();
        QTest::mouseClick(m_app->select_output_button, Qt::LeftButton);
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

    // The toolkit's own choosers and boxes, driven as a user would.
    void real_file_chooser() {
        QTemporaryDir dir;
        for (const char* name : {"one.txt", "two.txt", "other.md"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QtDialogs dialogs(&*m_window);
        bool answered = false;
        when_modal_shows([&](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            QVERIFY(chooser);
            QCOMPARE(chooser->fileMode(), QFileDialog::ExistingFiles);
            QCOMPARE(chooser->nameFilters(), QStringList{u"Text Files (*.txt)"_s});
            QCOMPARE(chooser->defaultSuffix(), u"txt"_s);
            chooser->setDirectory(dir.path());
            auto* name_edit = chooser->findChild<QLineEdit*>(u"fileNameEdit"_s);
            QVERIFY(name_edit);
            // Pasted rather than typed, so the completer's pop-up does not take the Return.
            name_edit->setText(u"\"two.txt\" \"one.txt\""_s);
            answered = true;
            QTest::keyClick(name_edit, Qt::Key_Return);
        });
        const QStringList chosen = dialogs.choose_input_files();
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
            static_cast<QDialog*>(chooser)->accept();  // choose the folder it shows
        });
        QCOMPARE(dialogs.choose_output_folder(), dir.path());

        when_modal_shows([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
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
    std::optional<QWidget> m_window;
    std::optional<FileTranslator> m_app;
    FakeTranslationClient* m_client = nullptr;
    RecordingDialogs* m_dialogs = nullptr;
};

QTEST_MAIN(TestFileTranslator)
#include "test_file_translator.moc"
