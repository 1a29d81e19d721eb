// SPDX-License-Identifier: MIT
#include "worker/worker_frames.h"

#include <QCborValue>
#include <QtEndian>

namespace worker {

namespace {

// A frame larger than this is no frame of the program's: texts are files of a few hundred
// megabytes at most.
constexpr quint32 max_frame_bytes = 1024U * 1024U * 1024U;

std::optional<Frame> decoded(const QByteArray& bytes) {
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap()) return std::nullopt;
    const QCborMap map = value.toMap();
    const qint64 kind = map.value(QStringLiteral("kind")).toInteger(-1);
    if (kind < 0 || kind > static_cast<qint64>(Frame::Kind::Whereabouts)) return std::nullopt;
    Frame frame;
    frame.kind = static_cast<Frame::Kind>(kind);
    frame.id = static_cast<quint64>(map.value(QStringLiteral("id")).toInteger());
    frame.text = map.value(QStringLiteral("text")).toString();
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
    if (!frame.text.isEmpty()) map.insert(QStringLiteral("text"), frame.text);
    if (!frame.target.isEmpty()) map.insert(QStringLiteral("target"), frame.target);
    if (!frame.through.isEmpty()) map.insert(QStringLiteral("through"), frame.through);
    if (frame.done != 0) map.insert(QStringLiteral("done"), frame.done);
    if (frame.total != 0) map.insert(QStringLiteral("total"), frame.total);
    if (!frame.fields.isEmpty()) map.insert(QStringLiteral("fields"), frame.fields);
    const QByteArray body = map.toCborValue().toCbor();
    QByteArray bytes(4, '\0');
    qToBigEndian(static_cast<quint32>(body.size()), bytes.data());
    return bytes + body;
}

bool FrameReader::add(const QByteArray& bytes) {
    if (m_broken) return false;
    m_pending += bytes;
    while (m_pending.size() >= 4) {
        const auto size = qFromBigEndian<quint32>(m_pending.constData());
        if (size > max_frame_bytes) return !(m_broken = true);
        if (static_cast<quint64>(m_pending.size()) < 4ULL + size) break;
        std::optional<Frame> frame = decoded(m_pending.sliced(4, size));
        if (!frame) return !(m_broken = true);
        m_frames.push_back(std::move(*frame));
        m_pending.remove(0, 4 + static_cast<qsizetype>(size));
    }
    return true;
}

std::vector<Frame> FrameReader::take() {
    return std::exchange(m_frames, {});
}

}  // namespace worker
