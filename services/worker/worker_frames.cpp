// SPDX-License-Identifier: MIT
#include "worker/worker_frames.h"

#include <QCborValue>
#include <QStringEncoder>
#include <QtEndian>
#include <algorithm>

namespace worker {

namespace {

// A frame larger than this is no frame of the program's: texts are files of a few hundred
// megabytes at most.
constexpr quint32 max_frame_bytes = 1024U * 1024U * 1024U;

// A frame's header: a CBOR map of every field but the text, which follows it as its UTF-8
// bytes, most of a large frame, neither wrapped nor copied on the way.
std::optional<Frame> header_of(QByteArrayView header) {
    QCborParserError error;
    const QCborValue value =
        QCborValue::fromCbor(QByteArray::fromRawData(header.data(), header.size()), &error);
    if (error.error != QCborError::NoError || !value.isMap()) return std::nullopt;
    const QCborMap map = value.toMap();
    const qint64 kind = map.value(QStringLiteral("kind")).toInteger(-1);
    if (kind < 0 || kind > static_cast<qint64>(Frame::Kind::Whereabouts)) return std::nullopt;
    Frame frame;
    frame.kind = static_cast<Frame::Kind>(kind);
    frame.id = static_cast<quint64>(map.value(QStringLiteral("id")).toInteger());
    frame.target = map.value(QStringLiteral("target")).toString();
    frame.through = map.value(QStringLiteral("through")).toString();
    frame.done = map.value(QStringLiteral("done")).toInteger();
    frame.total = map.value(QStringLiteral("total")).toInteger();
    frame.fields = map.value(QStringLiteral("fields")).toMap();
    return frame;
}

}  // namespace

namespace {

// The frame's length and header, for a text of text_bytes that follows them.
QByteArray head_of(const Frame& frame, qsizetype text_bytes, qsizetype room_for_text) {
    QCborMap map;
    map.insert(QStringLiteral("kind"), static_cast<qint64>(frame.kind));
    if (frame.id != 0) map.insert(QStringLiteral("id"), static_cast<qint64>(frame.id));
    if (!frame.target.isEmpty()) map.insert(QStringLiteral("target"), frame.target);
    if (!frame.through.isEmpty()) map.insert(QStringLiteral("through"), frame.through);
    if (frame.done != 0) map.insert(QStringLiteral("done"), frame.done);
    if (frame.total != 0) map.insert(QStringLiteral("total"), frame.total);
    if (!frame.fields.isEmpty()) map.insert(QStringLiteral("fields"), frame.fields);
    const QByteArray header = map.toCborValue().toCbor();
    QByteArray bytes;
    bytes.reserve(8 + header.size() + room_for_text);
    bytes.resize(8);
    qToBigEndian(static_cast<quint32>(4 + header.size() + text_bytes), bytes.data());
    qToBigEndian(static_cast<quint32>(header.size()), bytes.data() + 4);
    bytes.append(header);
    return bytes;
}

}  // namespace

QByteArray encoded_head(const Frame& frame) {
    return head_of(frame, frame.utf8.size(), 0);
}

QByteArray encoded(const Frame& frame) {
    if (!frame.utf8.isEmpty())
        return head_of(frame, frame.utf8.size(), frame.utf8.size()) + frame.utf8;
    // One buffer, the text converted straight into it: room for the longest UTF-8 it can take,
    // of which the pages it does not take are never touched.
    QStringEncoder to_utf8(QStringEncoder::Utf8);
    const qsizetype room = to_utf8.requiredSpace(frame.text.size());
    QByteArray bytes = head_of(frame, 0, room);
    const qsizetype text_at = bytes.size();
    bytes.resize(text_at + room);
    const char* end = to_utf8.appendToBuffer(bytes.data() + text_at, frame.text);
    bytes.truncate(end - bytes.constData());
    qToBigEndian(static_cast<quint32>(bytes.size() - 4), bytes.data());
    return bytes;
}

bool FrameReader::add(const QByteArray& bytes) {
    QByteArrayView rest(bytes);
    while (!m_broken && !rest.isEmpty()) {
        if (!m_frame && !start_frame(rest)) break;
        if (m_frame) take_text(*m_frame, rest);
    }
    return !m_broken;
}

// Takes the next frame's length, its header's and its header from bytes: false while they are
// not all in (what is is kept), or when they are no frame's.
bool FrameReader::start_frame(QByteArrayView& bytes) {
    constexpr qsizetype lengths = 8;  // the frame's, then its header's
    const auto take_head = [&](qsizetype wanted) {
        const qsizetype taken =
            std::min(std::max<qsizetype>(0, wanted - m_head.size()), bytes.size());
        m_head.append(bytes.first(taken));
        bytes = bytes.sliced(taken);
        return m_head.size() >= wanted;
    };
    if (m_head.size() < 4 && !take_head(4)) return false;
    const auto size = qFromBigEndian<quint32>(m_head.constData());
    if (size > max_frame_bytes || size < 4) return !(m_broken = true);
    if (!take_head(lengths)) return false;
    const auto header_size = qFromBigEndian<quint32>(m_head.constData() + 4);
    if (header_size > size - 4) return !(m_broken = true);
    if (!take_head(lengths + static_cast<qsizetype>(header_size))) return false;
    m_frame = header_of(QByteArrayView(m_head).sliced(lengths));
    m_head = QByteArray();
    if (!m_frame) return !(m_broken = true);
    m_text_left = static_cast<qint64>(size) - 4 - header_size;
    m_as_utf8 = std::ranges::find(m_kept_as_utf8, m_frame->kind) != m_kept_as_utf8.end();
    // Room for the text: its bytes, or the longest text they can make, of which the pages it
    // does not take are never touched.
    if (m_as_utf8)
        m_frame->utf8.reserve(m_text_left);
    else
        m_frame->text = QString(m_decoder.requiredSpace(m_text_left), Qt::Uninitialized);
    m_text_size = 0;
    return true;
}

void FrameReader::take_text(Frame& frame, QByteArrayView& bytes) {
    const qsizetype taken = static_cast<qsizetype>(std::min<qint64>(m_text_left, bytes.size()));
    if (m_as_utf8) {
        frame.utf8.append(bytes.first(taken));
    } else {
        QChar* const start = frame.text.data();
        m_text_size = m_decoder.appendToBuffer(start + m_text_size, bytes.first(taken)) - start;
    }
    bytes = bytes.sliced(taken);
    m_text_left -= taken;
    if (m_text_left > 0) return;
    if (!m_as_utf8) frame.text.truncate(m_text_size);
    m_decoder.resetState();  // a text of the program's own never ends inside a character
    m_frames.push_back(std::move(frame));
    m_frame.reset();
}

std::vector<Frame> FrameReader::take() {
    return std::exchange(m_frames, {});
}

}  // namespace worker
