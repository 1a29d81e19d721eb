// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtDebug>
#include <functional>

// How the server answers one request.
struct CannedAnswer {
    // ByteByByte drips the whole answer; DripBody sends the head at once and drips the body;
    // CutOff sends the bytes and closes the connection: at once, or with pause_ms by a reset
    // that long after.
    enum How { All, ByteByByte, DripBody, CutOff, Close, Never };

    static CannedAnswer http(const QByteArray& status, const QByteArray& body,
                             const QByteArray& headers = {}) {
        return {"HTTP/1.1 " + status + "\r\n" + headers +
                "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body};
    }

    // This answer's head and the first body_bytes of its body, and then the connection closes,
    // pause_ms later: the head still announces the whole body.
    CannedAnswer cut_off(qsizetype body_bytes, int pause = 0) const {
        const qsizetype head = bytes.indexOf("\r\n\r\n") + 4;
        return {bytes.first(head + body_bytes), CutOff, pause};
    }

    QByteArray bytes;
    How how = All;
    int pause_ms = 0;  // between bytes for ByteByByte, before the close for CutOff
};

// What a client sent.
struct CannedRequest {
    QByteArray method;
    QByteArray path;                        // with the query
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

// An HTTP server on loopback that answers each request with whatever answer(request) says: it
// plays services, including ones that break the protocol in the ways real ones do now and then.
// One that cannot listen says why in a warning; tests check isListening() before they use it.
class CannedServer : public QTcpServer {
public:
    explicit CannedServer(std::function<CannedAnswer(const CannedRequest&)> answer)
        : m_answer(std::move(answer)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(*socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        if (!listen(QHostAddress::LocalHost))
            qWarning("The canned server cannot listen: %s", qPrintable(errorString()));
    }
    explicit CannedServer(std::function<CannedAnswer(const QByteArray& path)> answer)
        : CannedServer(by_path(std::move(answer))) {}
    explicit CannedServer(const CannedAnswer& answer)
        : CannedServer([answer](const CannedRequest&) { return answer; }) {}

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }

    void set_answer(std::function<CannedAnswer(const QByteArray& path)> answer) {
        m_answer = by_path(std::move(answer));
    }

    // Stops listening and drops every connection, as a server that dies does.
    void die() {
        close();
        for (QTcpSocket* socket : findChildren<QTcpSocket*>()) socket->abort();
    }

private:
    static std::function<CannedAnswer(const CannedRequest&)> by_path(
        std::function<CannedAnswer(const QByteArray&)> answer) {
        return [answer = std::move(answer)](const CannedRequest& request) {
            return answer(request.path);
        };
    }

    void serve(QTcpSocket& socket) {
        QByteArray& pending = m_pending[&socket];
        pending += socket.readAll();
        const qsizetype header_end = pending.indexOf("\r\n\r\n");
        if (header_end < 0) return;
        static const QRegularExpression length(QStringLiteral("content-length: *(\\d+)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const auto match = length.match(QString::fromLatin1(pending.first(header_end)));
        const qsizetype size =
            header_end + 4 + (match.hasMatch() ? match.captured(1).toLongLong() : 0);
        if (pending.size() < size) return;
        CannedRequest request;
        const QList<QByteArray> head = pending.first(header_end).split('\n');
        const QList<QByteArray> request_line = head.value(0).trimmed().split(' ');
        request.method = request_line.value(0);
        request.path = request_line.value(1);
        for (const QByteArray& line : head.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.first(colon).trimmed().toLower(),
                                       line.sliced(colon + 1).trimmed());
        }
        request.body = pending.sliced(header_end + 4, size - header_end - 4);
        pending.remove(0, size);

        const CannedAnswer answer = m_answer(request);
        switch (answer.how) {
            case CannedAnswer::All:
                socket.write(answer.bytes);
                break;
            case CannedAnswer::CutOff:
                socket.write(answer.bytes);
                if (answer.pause_ms == 0) {
                    socket.disconnectFromHost();  // once what was written has gone
                } else {
                    socket.flush();
                    QTimer::singleShot(answer.pause_ms, &socket, [&socket] { socket.abort(); });
                }
                break;
            case CannedAnswer::Close:
                socket.abort();
                break;
            case CannedAnswer::Never:
                break;
            case CannedAnswer::ByteByByte:
            case CannedAnswer::DripBody: {
                qsizetype start = 0;
                if (answer.how == CannedAnswer::DripBody) {
                    start = answer.bytes.indexOf("\r\n\r\n") + 4;
                    socket.write(answer.bytes.first(start));
                }
                auto* drip = new QTimer(&socket);
                connect(drip, &QTimer::timeout, &socket,
                        [drip, &socket, bytes = answer.bytes, sent = start]() mutable {
                            if (sent == bytes.size()) return drip->stop();
                            socket.write(bytes.sliced(sent++, 1));
                            socket.flush();
                        });
                drip->start(answer.pause_ms);
                break;
            }
        }
    }

    std::function<CannedAnswer(const CannedRequest&)> m_answer;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

// The address of a loopback port that was free a moment ago and on which nothing listens: a
// service that is not running. Empty, with a warning, when no port could be had; tests check
// isValid() before they use it, as an empty address means Apertium inside the program.
inline QUrl closed_port_url() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) {
        qWarning("No free port: %s", qPrintable(probe.errorString()));
        return {};
    }
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));  // closed on return
}
