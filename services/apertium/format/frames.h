// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// Each text goes into a chain between two copies of a frame, a superblank that holds the text's
// number, and a long text's sections are joined with cut marks, superblanks that hold the cut's
// number. Every Apertium program passes superblanks through untouched, so a stage's answer to a
// text is that text's own only when it begins and ends with the text's frame and holds each of
// its cut marks once. A stage that ends a text early (a NUL of its own), joins two, or drops part
// of one gives an answer without them.
//
// A program may move words across a superblank, so the marks tell neither which words belong to
// which section nor, strictly, their order: they only show how far a text has come, and where
// its answer may be cut between two tokens.
namespace apertium {

// The frame of text number.
QByteArray frame(quint64 number);
// The mark between a text's sections, numbered from 1.
QByteArray cut_mark(qsizetype cut);

// Reads one stage's answer to one text as it comes, piece by piece, and tells whether it is that
// text's own.
class AnswerScan {
public:
    AnswerScan(quint64 text, qsizetype cuts);

    // The next bytes of the answer (the NUL that ends it not among them). Gives the offsets,
    // within piece, just after each cut mark that ended in it.
    std::vector<qsizetype> take(QByteArrayView piece);

    // Whether the answer so far is the text's own: its frame first, its cut marks once each,
    // and, when whole, its frame last.
    bool sound_so_far() const { return m_sound; }
    bool sound_when_whole() const;
    qsizetype cuts_seen() const { return m_cuts_seen; }
    qsizetype frames_seen() const { return m_frames; }

private:
    enum class State { text, escaped, blank, blank_escaped };
    void end_of_blank();

    quint64 m_text;
    qsizetype m_cuts;
    std::vector<bool> m_seen;
    State m_state = State::text;
    QByteArray m_blank;         // the superblank being read, up to a frame's length
    bool m_blank_long = false;  // longer than any frame or mark
    bool m_frame_last = false;  // the last token so far is the text's closing frame
    qsizetype m_frames = 0;     // the text's frames so far
    qint64 m_bytes = 0;         // bytes so far
    qsizetype m_cuts_seen = 0;
    bool m_sound = true;
};

}  // namespace apertium
