// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A failure with a description written for the user, shown as is in a message box.
class Failure : public std::exception {
public:
    explicit Failure(QString description)
        : m_description(std::move(description)), m_what(m_description.toUtf8()) {}

    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};

// text with its first letter in capitals, to start a sentence with a phrase.
inline QString capitalized(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

// Where the README tells how to set the FILE_TRANSLATOR_* settings, for a description that asks
// for one: a program started from the desktop's menu sees no variables set in a shell.
inline QString see_settings() {
    return QStringLiteral("(see “Settings” in the README)");
}

// The translation service could not give a translation.
class TranslationFailure : public Failure {
public:
    using Failure::Failure;
};
