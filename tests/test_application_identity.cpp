// SPDX-License-Identifier: MIT
#include "application_identity.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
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

    // The icon must really be drawn from the SVG: an empty or unreadable icon gives a null
    // pixmap, and the wrong picture fails the colour checks.
    void window_icon_is_the_drawn_svg() {
        QWidget window;
        // It comes once a window is on the screen, so as not to hold the window back.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!window.windowIcon().availableSizes().isEmpty());
        const QIcon icon = window.windowIcon();
        QVERIFY(!icon.isNull());
        // Drawn ahead at each size a window icon is asked for, so none is scaled at start-up.
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
        const QImage image = icon.pixmap(QSize(128, 128)).toImage();
        QCOMPARE(image.size(), QSize(128, 128));
        // Outside the page, a corner stays transparent.
        QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
        // The speech bubble's blue, left of its arrows.
        const QColor bubble = image.pixelColor(57, 100);
        QCOMPARE(bubble.alpha(), 255);
        QVERIFY2(bubble.blue() > 180 && bubble.red() < 80, qPrintable(bubble.name()));
        // The page's white, between its lines.
        const QColor page = image.pixelColor(40, 30);
        QVERIFY2(page.red() > 240 && page.green() > 240 && page.blue() > 240,
                 qPrintable(page.name()));
    }
};

QTEST_MAIN(TestApplicationIdentity)
#include "test_application_identity.moc"
