#pragma once

#include "Frame.h"
#include "Message.h"
#include "ServerConnection.h"

#include <QObject>
#include <functional>

class QSslSocket;

namespace vesk::wire {

// The workstation's one connection to the application server (rsCA). Every call is synchronous
// on the calling thread and waits on the socket itself, so no event loop runs meanwhile and no
// window code can re-enter. A refused call raises VeskError with the server's own text; a
// connection that cannot be opened, breaks, times out or falls out of step raises ConnectionLost
// with a Russian text naming the cause.
// A connection that broke stays closed until open() is called again.
class RemoteConnection : public QObject, public ServerConnection
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 211;
    static constexpr int DefaultTimeoutMs = 60 * 1000;

    explicit RemoteConnection(QObject *parent = nullptr);
    ~RemoteConnection() override;

    // An empty host means the local computer (127.0.0.1). Takes effect at the next open().
    void setHost(const QString &host);
    QString host() const { return m_host; }
    void setPort(quint16 port);
    quint16 port() const { return m_port; }
    // How long the server may stay silent while a call waits (also bounds connecting).
    void setTimeout(int ms);
    int timeout() const { return m_timeoutMs; }

    // Speaks TLS to a server started with a certificate. The server's certificate must be
    // valid for the host and signed by an authority the system trusts or by one in
    // `certificateFile` (PEM; the server's own certificate when it signed it itself).
    // Takes effect at the next open().
    void setTls(bool enabled, const QString &certificateFile = QString());
    bool tls() const { return m_tls; }

    // Connects unless already open.
    void open();
    void close();
    bool isOpen() const;

    // Called between the frames of an open answer with the rows received so far (done false;
    // returning false cancels the open, which then raises SilentAbort and leaves the
    // connection usable), and once with done true when the open has ended in any way.
    using OpenProgress = std::function<bool(qint64 rows, bool done)>;
    void setOpenProgress(OpenProgress progress) { m_openProgress = std::move(progress); }

    void ping();
    DataPacket openProvider(const QString &provider, const QList<Param> &params) override;
    // Asks for the answer in frames and decodes each straight into the store's columns.
    ColumnPacket openColumns(const QString &provider, const QList<Param> &params,
                             const StoreFactory &makeStore) override;
    ApplyResult applyUpdates(const QString &provider, const QList<Param> &params,
                             const QList<DeltaRow> &delta) override;
    QVariant call(const QString &method, QVariantList &args) override;

    // The server transaction around a save that spans several calls.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();

private:
    // Sends one request and waits for its answer; raises the server's error when it refused.
    Response exchange(Request request);
    // Numbers the request and writes it out.
    void send(Request &request);
    // Ends a cancelled open: the rest of its answer was read, now the cancel's own answer.
    void readCancelAnswer(quint64 cancelId);
    QByteArray readFrame();
    void waitForBytesWritten();
    [[noreturn]] void failConnection();
    QString socketErrorText() const;
    void openEncrypted();
    QString address() const;
    QString effectiveHost() const;

    QSslSocket *m_socket; // child; plain TCP unless TLS is asked for
    FrameReader m_reader;
    QString m_host;
    quint16 m_port = DefaultPort;
    int m_timeoutMs = DefaultTimeoutMs;
    quint64 m_lastId = 0;
    bool m_tls = false;
    QString m_certificateFile;
    OpenProgress m_openProgress;
};

} // namespace vesk::wire
