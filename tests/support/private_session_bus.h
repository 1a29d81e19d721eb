// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtDebug>

// A session bus of the test's own (dbus-daemon), which the program finds as it finds a desktop's:
// start() sets DBUS_SESSION_BUS_ADDRESS to it. Stopped when this goes.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus() {
        if (m_daemon.state() == QProcess::NotRunning) return;
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    Q_DISABLE_COPY_MOVE(PrivateSessionBus)

    static bool daemon_installed() {
        return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
    }

    // The bus's address, or empty, with a warning that says why, when it did not start.
    QString start() {
        m_daemon.setProgram(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (!m_daemon.waitForReadyRead(10'000)) {
            qWarning("dbus-daemon did not start: %s", qPrintable(m_daemon.errorString()));
            return {};
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        return m_address;
    }

    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// Set in a copy of a test program that runs without a session bus.
inline bool without_session_bus() {
    return qEnvironmentVariableIsSet("FT_TEST_WITHOUT_SESSION_BUS");
}

// What a copy of this test program printed as it ran one test function with no session bus in its
// environment from its start, nor one that libdbus would find or start by itself.
struct CopyWithoutBus {
    bool finished = false;  // normally, with exit code 0
    QByteArray output;      // standard output and error, merged
};

inline CopyWithoutBus run_copy_without_session_bus(const QString& test_function) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // A runtime folder with no bus's socket in it; without one, Qt warns that it makes its own.
    const QTemporaryDir runtime;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("FT_TEST_WITHOUT_SESSION_BUS"), QStringLiteral("1"));
    QProcess copy;
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(), {test_function});
    const bool ended = copy.waitForFinished(60'000);
    return {ended && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0,
            copy.readAll()};
}
