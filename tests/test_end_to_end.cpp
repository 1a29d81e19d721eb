// SPDX-License-Identifier: MIT
#include "client_factory.h"
#include "file_helpers.h"
#include "file_translator.h"
#include "modal_dialogs.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The whole program as a person uses it: the toolkit's own choosers and boxes, and the client the
// program creates for itself from its settings: Apertium inside the program, as on a fresh
// machine, and a real Apertium APY server.
class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    // Each row is one full run of the test. An empty url stands for the engine inside the program,
    // and the second row takes its address from the environment.
    void translate_two_files_into_spanish_data() {
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("Apertium inside the program") << QByteArray();
        QTest::newRow("Apertium APY") << qgetenv("FILE_TRANSLATOR_TEST_URL");
    }
    void translate_two_files_into_spanish() {
        QFETCH(QByteArray, url);
        if (QByteArray(QTest::currentDataTag()) == "Apertium APY" && url.isEmpty())
            QSKIP("FILE_TRANSLATOR_TEST_URL names no Apertium APY server; scripts/test starts one");
        // The client is created from environment settings, so values left over from the shell or
        // the previous row would decide which engine is tested.
        qunsetenv("FILE_TRANSLATOR_ENGINE");
        qunsetenv("FILE_TRANSLATOR_APERTIUM_DATA");
        if (url.isEmpty()) {
            qunsetenv("FILE_TRANSLATOR_URL");
        } else {
            qputenv("FILE_TRANSLATOR_URL", url);
        }

        QTemporaryDir in;
        QTemporaryDir out;
        // The line endings, blank line and indentation are there to be checked. In the result the
        // \r\n must have become \n, while the blank line and the two spaces stay.
        QVERIFY(write_file(in.filePath(u"a.txt"_s),
                           "The cat is black.\r\n\r\n  My sister has a red car.\r\n"_ba));
        QVERIFY(write_file(in.filePath(u"b.txt"_s), "We eat bread and cheese."_ba));

        QWidget window;
        FileTranslator app(window, create_translation_client());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Set up before the click, because the click opens a modal dialog and does not return
        // until that dialog closes.
        when_modal_shows([&](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            QVERIFY(chooser);
            chooser->setDirectory(in.path());
            auto* name_edit = chooser->findChild<QLineEdit*>(u"fileNameEdit"_s);
            // Quoted names separated by a space are how the chooser takes several files at once.
            // They are relative to the directory set above, so that must come first.
            name_edit->setText(u"\"a.txt\" \"b.txt\""_s);
            QTest::keyClick(name_edit, Qt::Key_Return);
        });
        QTest::mouseClick(app.select_input_button, Qt::LeftButton);

        when_modal_shows([&](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            QVERIFY(chooser);
            chooser->setDirectory(out.path());
            // QFileDialog makes accept() protected but QDialog has it public. The call is virtual,
            // so the chooser's own version still runs.
            static_cast<QDialog*>(chooser)->accept();
        });
        QTest::mouseClick(app.select_output_button, Qt::LeftButton);

        QTest::keyClicks(app.language_entry, u" Spanish"_s);
        // Copied out while the box is open and compared after the click. If no box appears, both
        // stay empty and the comparisons fail.
        QString title;
        QString text;
        when_modal_shows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
        });
        QTest::mouseClick(app.translate_button, Qt::LeftButton);

        QCOMPARE(title, u"Success"_s);
        QCOMPARE(text, u"Files translated successfully."_s);
        QCOMPARE(read_file(out.filePath(u"a.txt"_s)),
                 "El gato es negro.\n\n  Mi hermana tiene un coche rojo.\n"_ba);
        QCOMPARE(read_file(out.filePath(u"b.txt"_s)), "Comemos pan y queso."_ba);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
