// SPDX-License-Identifier: MIT
#include "application_identity.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

class TestApplicationIdentity : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { set_application_identity(*qApp); }

    void names_and_version() {
        QCOMPARE(QCoreApplication::applicationName(), u"File Translator"_s);
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(FT_EXPECTED_VERSION));
        QVERIFY(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+$"_s)
                    .match(QCoreApplication::applicationVersion())
                    .hasMatch());
        // The installed desktop entry, icon and metainfo are all named by this id.
        QCOMPARE(QGuiApplication::desktopFileName(), u"io.github.filetranslator.FileTranslator"_s);
    }

    // An empty or unreadable icon has no sizes and gives a null pixmap.
    void window_icon_is_there_at_its_sizes() {
        QWidget window;
        // It comes once a window is on the screen, so as not to hold the window back.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!window.windowIcon().availableSizes().isEmpty());
        const QIcon icon = window.windowIcon();
        QVERIFY(!icon.isNull());
        // Drawn ahead at each size a window icon is asked for, so none is scaled at start-up.
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
        const QPixmap pixmap = icon.pixmap(QSize(128, 128));
        QVERIFY(!pixmap.isNull());
        QCOMPARE(pixmap.size(), QSize(128, 128));
    }
};

QTEST_MAIN(TestApplicationIdentity)
#include "test_application_identity.moc"
