// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace apertium {

// A text's translation made from a pair's answer as the answer comes out of the chain's last
// stage: the stream taken back to text a piece at a time (between two cut marks, where it can be
// cut between tokens), and each line given the input line's exact layout as soon as it is whole.
// So a long text is never held as a stream, nor twice as text: the translation is made in
// UTF-8, as the original is held. The answer is checked as a whole:
// Apertium keeps every line, and gives words for a text with words.
class TranslationAssembly {
public:
    // original: the text that went in, as UTF-8; pair names the pair in failures.
    TranslationAssembly(QByteArray original, QString pair);

    // The next bytes of the answer, its frames and cut marks still in, and where in them a cut
    // mark ended.
    void take(QByteArrayView piece, const std::vector<qsizetype>& cuts_at);

    // The answer is whole: the translation, or why there is none.
    struct Outcome {
        std::optional<QByteArray> translation;  // UTF-8
        QString failure;
    };
    Outcome finish();

private:
    void take_stream(QByteArrayView stream);
    void take_text(QStringView text);
    void end_line();
    QString original_text(qsizetype begin, qsizetype end) const;

    QByteArray m_original;
    qsizetype m_original_at = 0;  // the start of the original's next line
    QString m_pair;
    QByteArray m_stream;  // since the last cut
    bool m_opening_frame_gone = false;
    QString m_line;  // the translation's line that is not whole yet
    QByteArray m_translation;
    qsizetype m_lines_ended = 0;
    bool m_has_content = false;  // anything but layout
    bool m_too_many_lines = false;
    std::optional<QString> m_failure;
};

}  // namespace apertium
