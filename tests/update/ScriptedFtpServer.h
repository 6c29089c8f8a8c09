#pragma once
// A one-connection FTP server on 127.0.0.1 that plays a script, for tests of the blocking client. It runs on
// a thread of its own, so the client under test may block the test's thread while they talk.

#include <QByteArray>
#include <QByteArrayList>
#include <QThread>

#include <chrono>
#include <memory>

namespace dirdesk::test {

class ScriptedFtpServer {
public:
    // Script entries: the first is sent on accepting the connection (the greeting), the n-th answers the
    // n-th line the client sends. Each entry is sent as it stands, or is one of these markers:
    static const QByteArray Silent; // answer nothing from here on, only listen
    static const QByteArray Cut; // close the connection instead of answering, or right after an entry
                                 // that ends with it
    // Lines received after the script has run out get no answer.

    // Each entry is sent delay after its cue (the connection, or the line it answers).
    explicit ScriptedFtpServer(QByteArrayList script, std::chrono::milliseconds delay = {});
    ~ScriptedFtpServer();

    quint16 port() const { return m_port; }

    struct Result {
        QByteArrayList received; // each line the client sent, with its line end as sent
        bool clientClosed = false; // the client ended the connection (not the script, not a time-out)
    };
    // Waits until the connection has ended (at most a few seconds) and reports what happened.
    Result finish();

private:
    void serve();

    QByteArrayList m_script;
    std::chrono::milliseconds m_delay;
    quint16 m_port = 0;
    Result m_result;
    std::unique_ptr<QThread> m_thread;
};

} // namespace dirdesk::test
