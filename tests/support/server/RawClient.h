#pragma once

#include "Frame.h"
#include "Message.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <optional>

namespace vesk::test {

// A raw socket to a server that sends arbitrary bytes and reads answers frame by frame, as a
// hostile client would. A source address other than 127.0.0.1 (127.0.0.2, ...) makes it look
// like another machine to the server.
class RawClient
{
public:
    RawClient(const QString &host, quint16 port, const QString &from = QString())
    {
        if (!from.isEmpty())
            m_socket.bind(QHostAddress(from));
        m_socket.connectToHost(host, port);
        QVERIFY(m_socket.waitForConnected(10000));
    }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(10000);
    }

    void sendRequest(const wire::Request &request)
    {
        send(wire::encodeFrame(wire::encodeRequest(request)));
        m_lastOp = request.op;
    }

    // The next answer, or nullopt when the server closed the connection first. It is read as
    // the answer to the last request sent with sendRequest().
    std::optional<wire::Response> answer(int timeoutMs = 20000)
    {
        while (true) {
            if (auto frame = m_reader.takeFrame())
                return wire::decodeResponse(*frame, m_lastOp);
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(timeoutMs))
                return std::nullopt;
            m_reader.append(m_socket.readAll());
        }
    }

    // True once the server has closed the connection (what it still sends is dropped).
    bool closedByServer(int timeoutMs = 10000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (m_socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
            m_socket.waitForReadyRead(int(deadline.remainingTime()));
            m_socket.readAll();
        }
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }

    static wire::Request call(quint64 id, const QString &method, const QVariantList &args)
    {
        wire::Request request;
        request.id = id;
        request.op = wire::Op::Call;
        request.name = method;
        request.args = args;
        return request;
    }

private:
    QTcpSocket m_socket;
    wire::FrameReader m_reader;
    wire::Op m_lastOp = wire::Op::Ping;
};

} // namespace vesk::test
