// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/mode.h"
#include "apertium/running/settings.h"
#include "failure.h"
#include "translation_client.h"

#include <QByteArray>
#include <list>
#include <memory>
#include <variant>
#include <vector>

class ApertiumDispatcher;
class ApertiumReaders;

// Apertium run inside the program: no server. It finds the installed pairs from their mode
// files, detects the text's language, and runs the pair's programs (chaining two pairs through
// a third language where no one pair reaches the target). Pipelines start at the first text
// that needs them and stay warm for the life of the client. Each text goes through Apertium's
// txt format whole; only a text over 64 KiB is cut, at paragraph or sentence ends, into sections
// that go side by side through several pipelines. The result has Apertium's words in the input's
// exact layout. Texts hinted at ahead go through the pipelines an earlier text leaves idle.
class EmbeddedApertiumClient final : public TranslationClient {
public:
    explicit EmbeddedApertiumClient(EmbeddedApertiumSettings settings);
    ~EmbeddedApertiumClient() override;
    Q_DISABLE_COPY_MOVE(EmbeddedApertiumClient)

    QString translate(QString text, const QString& target_language) override;
    QByteArray translate_utf8(QByteArray text, const QString& target_language) override;
    void translate_ahead(const QString& text, const QString& target_language) override;
    void forget_ahead() override;
    const LanguageTable& languages() const override { return LanguageTable::standard(); }

    // Translates text through one installed pair, named as its mode file is ("eng-spa"), with no
    // judging of its language. Throws TranslationFailure.
    QString translate_through(QString text, const QString& pair);
    QByteArray translate_through_utf8(QByteArray text, const QString& pair);

    // The pairs text goes through into target_language, its language judged as translate()
    // judges it; empty when it is written as it is. Throws TranslationFailure.
    std::vector<apertium::Mode> route(const QString& text, const QString& target_language);

private:
    using RunId = quint64;
    // A text's translation as far as it has come: done (in UTF-8), under way, or failed.
    using Outcome = std::variant<QByteArray, RunId, TranslationFailure>;
    struct Ahead {
        QByteArray text;  // UTF-8
        QString target_language;
        Outcome outcome;
    };

    std::vector<apertium::Mode> installed_modes() const;
    // Finds the route and starts the text on it. Throws TranslationFailure.
    Outcome start(QByteArray text, const QString& target_language);
    // The route of a text with words, judged on text or its start.
    std::vector<apertium::Mode> judged_route(const QString& text, const Language& target);
    RunId start_through(QByteArray utf8, const std::vector<apertium::Mode>& route);
    QByteArray finish(Outcome outcome);

    EmbeddedApertiumSettings m_settings;
    std::unique_ptr<ApertiumDispatcher> m_dispatcher;
    std::unique_ptr<ApertiumReaders> m_readers;
    std::list<Ahead> m_ahead;
};
