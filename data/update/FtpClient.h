#pragma once
// A blocking FTP control-connection client for the start-up table check: log in, change directory, ask file
// sizes, close. It runs before any event loop, so every wait is a bounded waitFor... call; no data connection.

#include "data/update/FtpCredentials.h"
#include "data/update/FtpReplyReader.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QTcpSocket>

#include <chrono>
#include <initializer_list>
#include <optional>

namespace dirdesk {

struct FtpBounds {
    std::chrono::milliseconds connect {10'000}; // name lookup and TCP connect together
    std::chrono::milliseconds reply {20'000}; // each reply, from the command to its last line
    // The whole exchange from the name lookup on. Nothing is on the screen while the check runs, so a server
    // that answers each command just within its bound must not hold the start-up for minutes; with the start of
    // the program itself the window is up within half a minute.
    std::chrono::milliseconds total {25'000};
};

class FtpClient {
public:
    FtpClient(QString host, quint16 port, FtpBounds bounds = {});
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Connects and logs in: greeting 220; USER → 230, or 331 and then PASS → 230; TYPE I → 200;
    // SYST → 200, 215 or 500. Every failure closes the connection and throws Error.
    void connectAndLogin(const FtpCredentials& credentials);

    // CWD → 200 or 250. A failure closes the connection and throws Error.
    void changeDirectory(const QString& directory);

    // SIZE: the size the server announces, -1 when it gives none (any reply is accepted). A broken connection
    // or a reply out of bounds closes the connection and throws Error.
    qint64 fileSize(const QString& fileName);

    // Closes the connection without QUIT.
    void disconnect();

    bool isConnected() const;

private:
    void openConnection();
    void sendCommand(const QByteArray& verb, const std::optional<QString>& argument);
    FtpReply readReply();
    FtpReply command(const QByteArray& verb, const std::optional<QString>& argument = std::nullopt);
    // Throws (after closing) unless the reply's code is one of accepted.
    void expect(const FtpReply& reply, std::initializer_list<int> accepted);
    [[noreturn]] void fail(const QString& text);
    // The earlier of a step's own bound and the end of the whole exchange.
    QDeadlineTimer stepDeadline(std::chrono::milliseconds bound) const;
    // Throws the step's own text, or the text of the whole exchange when that is what ran out.
    [[noreturn]] void failOutOfTime(const QString& stepText);
    QString server() const;

    QString m_host;
    quint16 m_port;
    FtpBounds m_bounds;
    QDeadlineTimer m_total {QDeadlineTimer::Forever}; // the end of the whole exchange, from opening the connection
    QTcpSocket m_socket;
    FtpReplyReader m_reader;
    QString m_waitingFor; // what the pending reply answers, for error texts; never holds the password
    QString m_secret; // the password, to mask it in the server's texts
};

} // namespace dirdesk
