/*
 * Plays the script over one loopback connection, on a worker thread that uses blocking socket
 * calls instead of an event loop. The constructor returns once the port is known; the thread then
 * sends entry 0 on connection and the next entry after each line received. The result is filled in
 * by that thread alone and read only after waiting for it to end.
 */
#include "tests/update/ScriptedFtpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <future>

namespace dirdesk::test {

namespace {

// Limits each single wait, not the whole conversation.
constexpr int WaitMs = 10'000;

} // namespace

const QByteArray ScriptedFtpServer::Silent = QByteArrayLiteral("\x01silent");
const QByteArray ScriptedFtpServer::Cut = QByteArrayLiteral("\x01cut");

ScriptedFtpServer::ScriptedFtpServer(QByteArrayList script, std::chrono::milliseconds delay)
    : m_script(std::move(script)), m_delay(delay)
{
    std::promise<quint16> listening;
    std::future<quint16> port = listening.get_future();
    m_thread.reset(QThread::create([this, &listening] {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        listening.set_value(server.serverPort());
        if (!server.waitForNewConnection(WaitMs))
            return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        server.close();

        bool answering = true;
        bool cut = false;
        const auto play = [&](qsizetype step) {
            if (!answering || step >= m_script.size())
                return;
            const QByteArray& entry = m_script[step];
            // Silent only stops the replies; the loop below goes on recording lines.
            if (entry == Silent) {
                answering = false;
                return;
            }
            QThread::msleep(static_cast<unsigned long>(m_delay.count()));
            const bool cutAfter = entry.endsWith(Cut);
            socket->write(cutAfter ? entry.chopped(Cut.size()) : entry);
            // With no event loop the bytes leave during these waits, so a reply is sent before a
            // cut closes the socket.
            while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(WaitMs)) { }
            if (cutAfter) {
                cut = true;
                socket->close();
            }
        };

        play(0);
        qsizetype step = 0;
        for (;;) {
            while (!cut && socket->canReadLine()) {
                m_result.received << socket->readLine();
                play(++step);
            }
            if (cut)
                break;
            // The client may have closed in the same read that brought its last line.
            if (socket->state() != QAbstractSocket::ConnectedState || !socket->waitForReadyRead(WaitMs)) {
                if (socket->canReadLine())
                    continue;
                // After a time-out the socket is still connected, so this stays false. A last line
                // without its line end is recorded too.
                m_result.clientClosed = socket->state() != QAbstractSocket::ConnectedState;
                if (socket->bytesAvailable() > 0)
                    m_result.received << socket->readAll();
                break;
            }
        }
    }));
    m_thread->start();
    m_port = port.get();
}

ScriptedFtpServer::~ScriptedFtpServer()
{
    // The thread uses the members through this, so it must end before they are destroyed.
    m_thread->wait();
}

ScriptedFtpServer::Result ScriptedFtpServer::finish()
{
    m_thread->wait();
    return m_result;
}

} // namespace dirdesk::test
