// SPDX-License-Identifier: MIT
#pragma once

#include "plain_text.h"

#include <QByteArray>
#include <QCborMap>
#include <QString>
#include <QStringDecoder>
#include <initializer_list>
#include <optional>
#include <vector>

// What the program and its engine worker say to each other over the worker's standard input and
// output: frames, each its length as four bytes, most significant first, then a header (a CBOR
// map of its kind and fields, after its own length) and the text's UTF-8 bytes. The program sends
// settings once, then texts to translate or translate ahead; the worker answers each text with its
// translation or its failure, and tells progress between.
namespace worker {

struct Frame {
    enum class Kind {
        Settings,  // program → worker: the engine and its settings (fields), first of all
        // program → worker: text into target, answered under id; with through, the text goes
        // through that one pair of Apertium's, its language not judged
        Translate,
        Ahead,        // program → worker: a hint that text into target will be asked for soon
        ForgetAhead,  // program → worker: the hints are void
        Translation,  // worker → program: the text of request id
        Failure,      // worker → program: request id failed; text is the description
        Progress,     // worker → program: done of total bytes of request id
        Download,     // worker → program: done of total bytes of what the engine fetches
        // worker → program: what the engine's stage id (of pair target, the program text) is
        // doing now: done holds whereabouts_loading and whereabouts_holding, or neither
        Whereabouts,
    };
    Kind kind = Kind::Translate;
    quint64 id = 0;
    QString text;
    // The text as its UTF-8 instead, for the kinds a reader was told to keep so and for a frame
    // sent so; text is empty then.
    QByteArray utf8;
    QString target;
    QString through;
    qint64 done = 0;
    qint64 total = 0;
    QCborMap fields;  // for Settings
};

constexpr qint64 whereabouts_loading = 1;  // its data
constexpr qint64 whereabouts_holding = 2;  // a text

// A frame of kind with the fields given.
inline Frame frame_of(Frame::Kind kind, quint64 id = 0, QString text = {}, QString target = {}) {
    Frame frame;
    frame.kind = kind;
    frame.id = id;
    frame.text = std::move(text);
    frame.target = std::move(target);
    return frame;
}

// The frame's bytes, its length before it.
QByteArray encoded(const Frame& frame);
// Those of a frame whose text is its utf8 up to the text, which follows them.
QByteArray encoded_head(const Frame& frame);

// Frames out of a stream of bytes that arrive in any pieces. A frame's text is decoded as its
// bytes come, into the frame's text itself, so a large text is never held as bytes too; or, for
// the kinds the reader is told to keep so, kept as its bytes in utf8.
class FrameReader {
public:
    explicit FrameReader(std::initializer_list<Frame::Kind> kept_as_utf8 = {})
        : m_kept_as_utf8(kept_as_utf8) {}

    // Takes bytes; false once they hold what is no frame (the peer is not the program's own).
    bool add(const QByteArray& bytes);
    // The frames complete so far, in order, taken out.
    std::vector<Frame> take();

private:
    bool start_frame(QByteArrayView& bytes);
    void take_text(Frame& frame, QByteArrayView& bytes);

    std::vector<Frame::Kind> m_kept_as_utf8;
    QByteArray m_head;  // of the next frame, until its header is whole
    // The frame whose text is arriving, and how many of its bytes are yet to come.
    std::optional<Frame> m_frame;
    qint64 m_text_left = 0;
    bool m_as_utf8 = false;     // its text is kept as bytes
    qsizetype m_text_size = 0;  // of its text so far, in UTF-16 units
    QStringDecoder m_decoder = utf8_decoder();
    std::vector<Frame> m_frames;
    bool m_broken = false;
};

}  // namespace worker
