// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs answer on the next modal dialog once it is shown, from inside its own event loop, as a
// person would answer it. An answer that fails the test closes the dialog, so that the test
// goes on to fail where it checks what the dialog gave rather than wait for a person forever.
inline void when_modal_shows(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer = std::move(answer)] {
        const QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        answer(modal);
        if (QTest::currentTestFailed() && modal && modal->isVisible()) modal->close();
    });
    timer->start(10);
}
