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

// A frame's body: its header's length as four bytes, the header (a CBOR map of every field but
// the text), then the text's UTF-8 bytes, which are most of a large frame and so are neither
// wrapped nor copied on the way.
std::optional<Frame> decoded(QByteArrayView body) {
    if (body.size() < 4) return std::nullopt;
    const auto header_size = qFromBigEndian<quint32>(body.data());
    if (header_size > static_cast<quint64>(body.size()) - 4) return std::nullopt;
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(
        QByteArray::fromRawData(body.data() + 4, static_cast<qsizetype>(header_size)), &error);
    if (error.error != QCborError::NoError || !value.isMap()) return std::nullopt;
    const QCborMap map = value.toMap();
    const qint64 kind = map.value(QStringLiteral("kind")).toInteger(-1);
    if (kind < 0 || kind > static_cast<qint64>(Frame::Kind::Whereabouts)) return std::nullopt;
    Frame frame;
    frame.kind = static_cast<Frame::Kind>(kind);
    frame.id = static_cast<quint64>(map.value(QStringLiteral("id")).toInteger());
    frame.text = QString::fromUtf8(body.sliced(4 + static_cast<qsizetype>(header_size)));
    frame.target = map.value(QStringLiteral("target")).toString();
    frame.through = map.value(QStringLiteral("through")).toString();
    frame.done = map.value(QStringLiteral("done")).toInteger();
    frame.total = map.value(QStringLiteral("total")).toInteger();
    frame.fields = map.value(QStringLiteral("fields")).toMap();
    return frame;
}

}  // namespace

QByteArray encoded(const Frame& frame) {
    QCborMap map;
    map.insert(QStringLiteral("kind"), static_cast<qint64>(frame.kind));
    if (frame.id != 0) map.insert(QStringLiteral("id"), static_cast<qint64>(frame.id));
    if (!frame.target.isEmpty()) map.insert(QStringLiteral("target"), frame.target);
    if (!frame.through.isEmpty()) map.insert(QStringLiteral("through"), frame.through);
    if (frame.done != 0) map.insert(QStringLiteral("done"), frame.done);
    if (frame.total != 0) map.insert(QStringLiteral("total"), frame.total);
    if (!frame.fields.isEmpty()) map.insert(QStringLiteral("fields"), frame.fields);
    const QByteArray header = map.toCborValue().toCbor();
    // One buffer, the text converted straight into it: room for the longest UTF-8 it can take,
    // of which the pages it does not take are never touched.
    QStringEncoder to_utf8(QStringEncoder::Utf8);
    const qsizetype text_at = 8 + header.size();
    QByteArray bytes(text_at + to_utf8.requiredSpace(frame.text.size()), Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(header.size()), bytes.data() + 4);
    std::copy(header.begin(), header.end(), bytes.begin() + 8);
    const char* end = to_utf8.appendToBuffer(bytes.data() + text_at, frame.text);
    bytes.truncate(end - bytes.constData());
    qToBigEndian(static_cast<quint32>(bytes.size() - 4), bytes.data());
    return bytes;
}

bool FrameReader::add(const QByteArray& bytes) {
    if (m_broken) return false;
    m_pending += bytes;
    while (m_pending.size() >= 4) {
        const auto size = qFromBigEndian<quint32>(m_pending.constData());
        if (size > max_frame_bytes) return !(m_broken = true);
        if (static_cast<quint64>(m_pending.size()) < 4ULL + size) {
            // Room for the whole frame at once, rather than growing by doubling.
            m_pending.reserve(4 + static_cast<qsizetype>(size));
            break;
        }
        std::optional<Frame> frame =
            decoded(QByteArrayView(m_pending).sliced(4, static_cast<qsizetype>(size)));
        if (!frame) return !(m_broken = true);
        m_frames.push_back(std::move(*frame));
        if (m_pending.size() == 4 + static_cast<qsizetype>(size))
            m_pending = QByteArray();  // a large frame's buffer goes with it
        else
            m_pending.remove(0, 4 + static_cast<qsizetype>(size));
    }
    return true;
}

std::vector<Frame> FrameReader::take() {
    return std::exchange(m_frames, {});
}

}  // namespace worker
