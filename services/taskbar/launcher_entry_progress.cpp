// SPDX-License-Identifier: MIT
#include "taskbar/launcher_entry_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <algorithm>

using namespace Qt::StringLiterals;

// Turns each progress change into one broadcast D-Bus signal: the public methods build a map of
// just the properties that change, and update() sends it with the entry's URI.
LauncherEntryProgress::LauncherEntryProgress(const QString& desktop_id)
    : m_application_uri(u"application://%1.desktop"_s.arg(desktop_id)) {}

void LauncherEntryProgress::show_progress(double fraction) {
    // Held to the range docks expect: 1.2 goes out as 1.0, -0.1 as 0.0.
    update({{u"progress"_s, std::clamp(fraction, 0.0, 1.0)}, {u"progress-visible"_s, true}});
}

void LauncherEntryProgress::hide_progress() {
    update({{u"progress-visible"_s, false}});
}

void LauncherEntryProgress::update(const QVariantMap& properties) const {
    // Docks listen for the signal from any object; the path only has to be a valid one.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(u"/io/github/filetranslator/FileTranslator/LauncherEntry"_s,
                                   u"com.canonical.Unity.LauncherEntry"_s, u"Update"_s);
    // Argument order matters: QtDBus marshals these as a string, then a string-to-variant map
    // (sa{sv}).
    signal << m_application_uri << properties;
    bus.send(signal);
}
