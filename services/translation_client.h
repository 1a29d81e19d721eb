// SPDX-License-Identifier: MIT
#pragma once

#include "failure.h"
#include "language_table.h"

#include <QByteArray>
#include <QString>
#include <functional>

// A translation that holds a character with no UTF-8 form (a lone surrogate): not the
// service's failure but its file's, which cannot be written.
class TranslationWithoutUtf8Form : public Failure {
public:
    using Failure::Failure;
};

// Translates whole texts into a target language through some machine-translation service.
class TranslationClient {
public:
    virtual ~TranslationClient() = default;

    // Translates text into target_language, a code or a name of languages(). The source
    // language is found by the client. Throws TranslationFailure with a description the user
    // can act on. The text is taken by value: a caller that moves it in lets the client free
    // it as soon as it can, which matters for large files.
    virtual QString translate(QString text, const QString& target_language) = 0;

    // The same with the text and its translation in UTF-8: a client that works in UTF-8 takes
    // it so, and never holds the text in UTF-16 as well. By default, translate() in between;
    // a translation with a character that has no UTF-8 form throws
    // TranslationWithoutUtf8Form.
    virtual QByteArray translate_utf8(QByteArray text, const QString& target_language);

    // A hint that text will be asked for soon, into target_language: a client may start on it
    // now, so that translate() of the same text finds it under way or done. Never throws; what
    // goes wrong is told by that translate(). By default, nothing is done ahead.
    virtual void translate_ahead(const QString& text, const QString& target_language) {
        Q_UNUSED(text);
        Q_UNUSED(target_language);
    }
    // Stops work on the texts hinted at and not asked for, and forgets them.
    virtual void forget_ahead() {}

    // The languages a target may be given in, by lower-case code or name.
    virtual const LanguageTable& languages() const = 0;

    // How far translate() has come with its text: the UTF-8 bytes of it done, of all of them.
    using Progress = std::function<void(qint64 done_bytes, qint64 total_bytes)>;
    // Where translate() tells, now and then while it works on a long text, how far it has come.
    // A client that does not tell leaves the caller to count the text done when it returns.
    void report_progress_to(Progress progress) { m_progress = std::move(progress); }

    // Where a client that must fetch something before it can translate (a model to download)
    // tells how far that has come, in bytes. A client that fetches nothing never tells.
    void report_download_to(Progress progress) { m_download = std::move(progress); }

protected:
    // translate() for a client that works in UTF-8: translate_utf8() between the encodings.
    QString translate_by_utf8(QString text, const QString& target_language);

    void report_progress(qint64 done_bytes, qint64 total_bytes) const {
        if (m_progress) m_progress(done_bytes, total_bytes);
    }
    void report_download(qint64 done_bytes, qint64 total_bytes) const {
        if (m_download) m_download(done_bytes, total_bytes);
    }

private:
    Progress m_progress;
    Progress m_download;
};

// The row of table whose code or name target_language is; throws TranslationFailure when none is.
const Language& target_in(const LanguageTable& table, const QString& target_language);
