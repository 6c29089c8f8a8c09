#pragma once
// An X server of a test's own, for real programs and a window manager that the fixture's shared server must not
// see. It is started by the fixture's own script (tests/servers/xvfb.sh) in a state directory of its own, so it
// too listens on a local socket only and admits only holders of its cookie; it stops with the object.

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace dirdesk::test {

class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts the server with one screen of this size (WIDTHxHEIGHTxDEPTH, as Xvfb takes it). False when it did
    // not come up; error() then says why.
    bool start(const QString& screen);
    QString error() const { return m_error; }

    // env with what a client needs to reach this server (its display and cookie), and no other display.
    QProcessEnvironment clientEnvironment(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const;

private:
    bool runScript(const QStringList& args);

    QTemporaryDir m_state;
    QMap<QString, QString> m_client;
    QString m_error;
};

} // namespace dirdesk::test
