/*
 * Starts and stops a separate X server through a shell script and hands its settings to client
 * processes. start() has to succeed first: it runs the script and reads the env file left in the
 * state directory into m_client. clientEnvironment() copies those values out, and the destructor
 * sends the stop command only if there are some.
 */
#include "tests/support/PrivateXServer.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace dirdesk::test {

// The body runs before m_state is destroyed, so the script still finds its directory.
PrivateXServer::~PrivateXServer()
{
    if (!m_client.isEmpty())
        runScript({u"stop"_s, m_state.path()});
}

bool PrivateXServer::start(const QString& screen)
{
    if (!m_state.isValid()) {
        m_error = u"no state directory: "_s + m_state.errorString();
        return false;
    }
    if (!runScript({u"start"_s, m_state.path(), screen}))
        return false;
    m_client = readFixtureFile(QDir(m_state.path()).filePath(u"xvfb.env"_s)).value_or(QMap<QString, QString>());
    if (m_client.value(u"DISPLAY"_s).isEmpty()) {
        m_error = u"xvfb.sh left no display"_s;
        return false;
    }
    return true;
}

QProcessEnvironment PrivateXServer::clientEnvironment(QProcessEnvironment env) const
{
    for (const auto& [name, value] : m_client.asKeyValueRange())
        env.insert(name, value);
    // Otherwise a toolkit might choose the Wayland session over this display.
    env.remove(u"WAYLAND_DISPLAY"_s);
    return env;
}

bool PrivateXServer::runScript(const QStringList& args)
{
    const QString source = qEnvironmentVariable("DIRDESK_SOURCE_DIR");
    if (source.isEmpty()) {
        m_error = u"DIRDESK_SOURCE_DIR is not set (run the test through ctest)"_s;
        return false;
    }
    QProcess script;
    // Puts stderr into readAll() too, so m_error can tell why the script failed.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(u"bash"_s, QStringList {source + u"/tests/servers/xvfb.sh"_s} + args);
    const bool ok
        = script.waitForFinished(60000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    if (!ok)
        m_error = u"xvfb.sh "_s + args.join(u' ') + u": "_s + QString::fromUtf8(script.readAll());
    return ok;
}

} // namespace dirdesk::test
