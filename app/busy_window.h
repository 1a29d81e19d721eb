// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/dialogs.h"
#include "x11_close_requests.h"

#include <QObject>

class QWidget;

// The window while a translation run goes on. The pointer is the busy one until the first box;
// presses on the window start nothing; a request to close it, whenever it comes (also while the
// run's box shows, when Qt would drop the window system's request), is kept and carried out once
// the run has ended. Its boxes are those of the dialogs it is given.
class BusyWindow final : public QObject, public Dialogs {
    Q_OBJECT

public:
    BusyWindow(QWidget& window, Dialogs& dialogs);
    // Gives the usual pointer back and closes the window if that was asked for meanwhile.
    ~BusyWindow() override;
    Q_DISABLE_COPY_MOVE(BusyWindow)

    QStringList choose_input_files() override { return m_dialogs.choose_input_files(); }
    QString choose_output_folder() override { return m_dialogs.choose_output_folder(); }
    void show_error(const QString& title, const QString& text) override;
    void show_information(const QString& title, const QString& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void before_box();
    void usual_pointer();

    QWidget& m_window;
    Dialogs& m_dialogs;
    bool m_busy_pointer = false;
    bool m_close_asked = false;
    X11CloseRequests m_x11_close_requests;
};
