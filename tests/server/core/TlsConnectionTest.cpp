// A real vesk-server speaking TLS with a certificate made for the test: a workstation that
// trusts it logs in; one that does not trust it, or that speaks plain TCP, gets nowhere; a peer
// that never starts the handshake is closed once the time to log in has run out.
#include "RemoteConnection.h"
#include "ServerProcess.h"
#include "VeskError.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace vesk;
using vesk::test::ServerProcess;

class TlsConnectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void workstations_data();
    void workstations();
    void silentPeerIsClosed();

private:
    // Holds the test certificate and key. QTemporaryDir removes the directory and both files when
    // the test object is destroyed.
    QTemporaryDir m_files;
    // Holds the path of the self-signed certificate that the server presents and that the trusting
    // workstation is told to trust.
    QString m_certificate;
    std::unique_ptr<ServerProcess> m_server;
};

void TlsConnectionTest::initTestCase()
{
    // Without openssl no certificate can be made, so the whole test case is skipped.
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        QSKIP("openssl is needed to make the test certificate");
    m_certificate = m_files.filePath(QStringLiteral("server.pem"));
    const QString key = m_files.filePath(QStringLiteral("server.key"));
    QProcess make;
    make.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                         QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                         QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                         key, QStringLiteral("-out"), m_certificate});
    QVERIFY(make.waitForFinished(60000));
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    m_server = std::make_unique<ServerProcess>();
    // The login timeout set here is what silentPeerIsClosed waits out, and it must end inside that
    // test's ten-second wait.
    m_server->start(
        {QStringLiteral("--tls-cert"), m_certificate, QStringLiteral("--tls-key"), key,
         QStringLiteral("--login-timeout"), QStringLiteral("1500")});
}

void TlsConnectionTest::cleanupTestCase()
{
    m_server.reset();
}

void TlsConnectionTest::workstations_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("trusts");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trusts the certificate") << true << true << "Иванов Иван Иванович";
    QTest::newRow("does not know the certificate")
        << true << false << "Не удалось установить защищённое соединение";
    QTest::newRow("plain TCP") << false << false << "<no answer>";
}

void TlsConnectionTest::workstations()
{
    QFETCH(bool, tls);
    QFETCH(bool, trusts);
    QFETCH(QString, expected);
    wire::RemoteConnection connection;
    connection.setHost(m_server->host());
    connection.setPort(m_server->port());
    // Bounds the wait, so the plain TCP row ends in an error instead of hanging against a TLS
    // server.
    connection.setTimeout(5000);
    // An empty path means no certificate to trust, so the handshake with the self-signed
    // certificate is expected to fail.
    connection.setTls(tls, trusts ? m_certificate : QString());
    QString actual;
    try {
        connection.open();
        QVariantList login{QStringLiteral("manager"), m_server->password()};
        connection.call(QStringLiteral("DoLogin"), login);
        QVariantList none;
        actual = connection.call(QStringLiteral("FIO"), none).toString();
    } catch (const VeskError &error) {
        // Plain TCP can fail in several ways, so any error counts as "<no answer>"; the TLS rows
        // compare the message itself.
        actual = tls ? error.message() : QStringLiteral("<no answer>");
    }
    // startsWith lets a refusal carry further details after the expected text.
    QVERIFY2(actual.startsWith(expected), qPrintable(actual));
    QVERIFY(!m_server->log().contains(m_server->password()));
}

void TlsConnectionTest::silentPeerIsClosed()
{
    // Connects over plain TCP and never sends anything, not even a handshake.
    QTcpSocket silent;
    silent.connectToHost(m_server->host(), m_server->port());
    QVERIFY(silent.waitForConnected(10000));
    const QDeadlineTimer deadline(10000);
    // Waits in 200 ms slices until the server closes the socket or ten seconds pass; the state
    // check after the loop tells which happened.
    while (silent.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
        silent.waitForReadyRead(200);
    QCOMPARE(silent.state(), QAbstractSocket::UnconnectedState);
}

QTEST_GUILESS_MAIN(TlsConnectionTest)

#include "TlsConnectionTest.moc"
