// The real programs on a private X server with a window manager: a second copy of either edition is refused
// with the box and ends with 0, also while another refusal box is open, and a copy killed with SIGKILL leaves
// no guard behind; edition A's start-up table check against a real FTP server (the exact exchange), against
// none (one error box, then the window) and against one that answers every command 19 s late (one box and the
// window within 30 s); edition B connects to nothing; and the enterprise window's minimize
// taking the desk to the taskbar and coming back in the normal state.

#include "app/DeskStartup.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

const QString kPersonsTitle = QStringLiteral("Справочная служба - частные лица");
const QString kEnterpriseTitle = QStringLiteral("Справочная служба - предприятия");

// Passes an FTP control connection through to the real server and keeps what the client sent, line by line.
class RecordingProxy : public QObject {
public:
    RecordingProxy(quint16 serverPort) : m_serverPort(serverPort)
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_listener, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    quint16 port() const { return m_listener.serverPort(); }
    int connections() const { return m_connections; }
    bool clientClosed() const { return m_clientClosed; }
    QStringList lines() const
    {
        QStringList out;
        for (const QByteArray& line : m_sent.split('\n')) {
            if (!line.isEmpty())
                out << QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line);
        }
        return out;
    }

private:
    void accept()
    {
        QTcpSocket* client = m_listener.nextPendingConnection();
        ++m_connections;
        auto* server = new QTcpSocket(this);
        server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        QObject::connect(client, &QTcpSocket::readyRead, this, [this, client, server] {
            const QByteArray data = client->readAll();
            m_sent += data;
            server->write(data);
        });
        QObject::connect(server, &QTcpSocket::readyRead, this, [client, server] { client->write(server->readAll()); });
        QObject::connect(client, &QTcpSocket::disconnected, this, [this, server] {
            m_clientClosed = true;
            server->disconnectFromHost();
        });
    }

    quint16 m_serverPort;
    QTcpServer m_listener;
    QByteArray m_sent;
    int m_connections = 0;
    bool m_clientClosed = false;
};

} // namespace

class DeskProcessesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_runtime;
    PrivateXServer m_x;
    QProcess m_windowManager;
    std::vector<std::unique_ptr<QProcess>> m_programs;

    QString tool(const QString& name)
    {
        const QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty())
            qWarning("%s not found (packages xvfb, xdotool, x11-utils, openbox)", qPrintable(name));
        return path;
    }

    QString run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(m_x.clientEnvironment());
        p.start(tool(program), args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The visible windows of a process, or those with exactly this title.
    QStringList windows(qint64 pid, const QString& title = QString())
    {
        // --all: every condition at once (xdotool's default is any of them).
        QStringList args {u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid)};
        if (!title.isNull())
            args << u"--name"_s << QString(u'^' + title + u'$');
        return run(u"xdotool"_s, args).split(u'\n', Qt::SkipEmptyParts);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A window's place on the screen with the frame the window manager drew around it.
    QRect frameGeometry(const QString& window)
    {
        const QString info = run(u"xwininfo"_s, {u"-id"_s, window});
        const auto number
            = [&](const QString& label) { return info.section(label, 1).section(u'\n', 0, 0).trimmed().toInt(); };
        const QRect client(number(u"Absolute upper-left X:"_s), number(u"Absolute upper-left Y:"_s),
            number(u"Width:"_s), number(u"Height:"_s));
        // left, right, top, bottom
        const QStringList extents
            = run(u"xprop"_s, {u"-id"_s, window, u"_NET_FRAME_EXTENTS"_s}).section(u'=', 1).split(u',');
        if (extents.size() != 4)
            return client;
        return client.adjusted(-extents[0].trimmed().toInt(), -extents[2].trimmed().toInt(),
            extents[1].trimmed().toInt(), extents[3].trimmed().toInt());
    }

    // The desk's INI file: the directory, and the update server at port with datadir. The windows are drawn at
    // the layout's own size, so that their places can be compared with the layout's on this larger screen.
    void writeSettings(quint16 port, const QString& dataDir = QString(), const QString& more = QString())
    {
        QFile config(path(u"dirdesk.conf"_s));
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QString text = QStringLiteral("[display]\nscale=1.0\n"
                                      "[firms1]\ndriver=sqlite\npath=%1\n[update]\nhost=127.0.0.1\nport=%2\n")
                           .arg(path(u"data"_s))
                           .arg(port);
        if (!dataDir.isEmpty())
            text += QStringLiteral("datadir=%1\n").arg(dataDir);
        config.write((text + more).toUtf8());
    }

    void writeNetrc(const QString& user, const QString& password)
    {
        QFile netrc(path(u"netrc"_s));
        QVERIFY(netrc.open(QIODevice::WriteOnly | QIODevice::Truncate));
        netrc.write(QStringLiteral("machine 127.0.0.1 login %1 password %2\n").arg(user, password).toUtf8());
        netrc.close();
        QVERIFY(QFile::setPermissions(netrc.fileName(), QFile::ReadOwner | QFile::WriteOwner));
    }

    // Starts an edition; with answers, its boxes go to that file instead of the screen. Its standard error is
    // forwarded, or kept for the test to read.
    QProcess* start(const QString& edition, const QString& answers = QString(), bool keepErrors = false)
    {
        const QString program = qEnvironmentVariable(edition == u"a" ? "DIRDESK_PROGRAM_A" : "DIRDESK_PROGRAM_B");
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = m_x.clientEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime);
        env.insert(u"HOME"_s, path(u"home"_s));
        env.insert(u"DIRDESK_CONFIG"_s, path(u"dirdesk.conf"_s));
        env.insert(u"NETRC"_s, path(u"netrc"_s));
        env.remove(u"DIRDESK_ANSWER_BOXES"_s);
        if (!answers.isEmpty())
            env.insert(u"DIRDESK_ANSWER_BOXES"_s, answers);
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(path(u"home"_s));
        process->setProcessChannelMode(keepErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(program, {});
        if (!process->waitForStarted())
            qWarning("%s did not start", qPrintable(program));
        m_programs.push_back(std::move(process));
        return m_programs.back().get();
    }

    void stop(QProcess* process)
    {
        if (process->state() == QProcess::NotRunning)
            return;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    static QList<QJsonObject> answered(const QString& file)
    {
        QList<QJsonObject> boxes;
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : f.readAll().split('\n')) {
                if (!line.isEmpty())
                    boxes << QJsonDocument::fromJson(line).object();
            }
        }
        return boxes;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char* var : {"DIRDESK_PROGRAM_A", "DIRDESK_PROGRAM_B"})
            QVERIFY2(!qEnvironmentVariableIsEmpty(var), var);
        QVERIFY(!tool(u"xdotool"_s).isEmpty());
        QVERIFY(!tool(u"xprop"_s).isEmpty());
        QVERIFY(QDir(m_dir.path()).mkpath(u"home"_s));
        QVERIFY(QDir(m_dir.path()).mkpath(u"runtime"_s));
        m_runtime = path(u"runtime"_s);
        QVERIFY(QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writeSqliteDirectory(path(u"data"_s), windowRows());

        QVERIFY2(m_x.start(u"1280x1024x24"_s), qPrintable(m_x.error()));

        // A window manager, as on an operator's desktop: it iconifies, activates and asks windows to close.
        const QString openbox = tool(u"openbox"_s);
        QVERIFY(!openbox.isEmpty());
        QProcessEnvironment env = m_x.clientEnvironment();
        env.insert(u"HOME"_s, path(u"home"_s));
        m_windowManager.setProcessEnvironment(env);
        m_windowManager.setStandardOutputFile(QProcess::nullDevice());
        m_windowManager.setStandardErrorFile(QProcess::nullDevice());
        m_windowManager.start(openbox, {});
        QVERIFY(m_windowManager.waitForStarted());
        // It manages the screen once it has named itself on the root window.
        QTRY_VERIFY_WITH_TIMEOUT(
            run(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s}).contains(u"window id"_s), 10000);
    }

    void cleanup()
    {
        for (auto& p : m_programs)
            stop(p.get());
        m_programs.clear();
    }

    void cleanupTestCase() { stop(&m_windowManager); }

    void secondCopyIsRefused()
    {
        QTcpServer updateServer;
        QVERIFY(updateServer.listen(QHostAddress::LocalHost, 0));
        writeSettings(updateServer.serverPort());
        writeNetrc(u"desk"_s, u"pw"_s);

        QProcess* first = start(u"b"_s);
        QTRY_VERIFY2_WITH_TIMEOUT(
            windows(first->processId(), kPersonsTitle).size() == 1, "the first copy's window did not appear", 20000);

        // Edition A while B runs: the refusal, answered in advance, and no table check.
        const QString answers = path(u"answers-a"_s);
        QProcess* second = start(u"a"_s, answers);
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        const QList<QJsonObject> boxes = answered(answers);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].value(u"title"_s).toString(), QString());
        QCOMPARE(boxes[0].value(u"text"_s).toString(),
            u"Приложение уже запущено (возможно оно свёрнуто на панели задач): Нажмите кнопку ОК для "
            u"продолжения работы"_s);
        QCOMPARE(boxes[0].value(u"icon"_s).toInt(), int(QMessageBox::NoIcon));
        QVERIFY(!updateServer.hasPendingConnections());

        // The real box, on the screen: the only window of the refused copy, with an empty title bar.
        QProcess* third = start(u"b"_s);
        QStringList box;
        QTRY_VERIFY2_WITH_TIMEOUT(!(box = windows(third->processId())).isEmpty(), "no refusal box appeared", 20000);
        QTest::qWait(300);
        box = windows(third->processId());
        QCOMPARE(box.size(), 1);
        // xprop shows an empty value as nothing after "=" (a name would stand there in quotes).
        const QString names = run(u"xprop"_s, {u"-id"_s, box[0], u"_NET_WM_NAME"_s, u"WM_NAME"_s});
        QStringList lines;
        for (const QString& line : names.split(u'\n', Qt::SkipEmptyParts))
            lines << line.trimmed();
        QCOMPARE(lines, (QStringList {u"_NET_WM_NAME(UTF8_STRING) ="_s, u"WM_NAME(STRING) ="_s}));

        // A fourth start while that box is open is refused as well.
        const QString answersFourth = path(u"answers-4"_s);
        QProcess* fourth = start(u"b"_s, answersFourth);
        QVERIFY(fourth->waitForFinished(20000));
        QCOMPARE(fourth->exitCode(), 0);
        QCOMPARE(answered(answersFourth).size(), 1);

        // OK ends the refused copy with 0, and nothing else of it ever appears.
        run(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, box[0]});
        run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"Return"_s});
        QVERIFY(third->waitForFinished(10000));
        QCOMPARE(third->exitStatus(), QProcess::NormalExit);
        QCOMPARE(third->exitCode(), 0);
        // The window manager hands the focus back to the first desk's window; on a busy machine that takes a while.
        QTRY_VERIFY_WITH_TIMEOUT(windows(first->processId(), kPersonsTitle).size() == 1, 10000);
        QCOMPARE(first->state(), QProcess::Running);

        // SIGKILL leaves no guard behind: the next start runs.
        first->kill();
        QVERIFY(first->waitForFinished(10000));
        QProcess* next = start(u"b"_s, path(u"answers-next"_s));
        QTRY_VERIFY2_WITH_TIMEOUT(windows(next->processId(), kPersonsTitle).size() == 1,
            "a start after SIGKILL did not open its window", 20000);
    }

    // Edition A against a real FTP server: the exact exchange, closed without QUIT, no box, then the window.
    void tableCheckExchange()
    {
        const QMap<QString, QString> ftp
            = readFixtureFile(QDir(stateDir()).filePath(u"ftp.env"_s)).value_or(QMap<QString, QString>());
        if (ftp.isEmpty())
            QSKIP("no FTP test server (the ftp fixture provides one)");
        RecordingProxy proxy(quint16(ftp.value(u"FTP_PORT"_s).toUInt()));
        // Local copies as large as the server's.
        const QString local = path(u"tables"_s);
        QVERIFY(QDir().mkpath(local));
        for (const char* name : {"chast_am.DB", "firsttable_am.DB"}) {
            const QString remote = QDir(ftp.value(u"FTP_HOME"_s)).filePath(u"all/"_s + QLatin1String(name));
            QFile::remove(QDir(local).filePath(QLatin1String(name)));
            QVERIFY(QFile::copy(remote, QDir(local).filePath(QLatin1String(name))));
        }
        writeSettings(proxy.port(), local);
        writeNetrc(ftp.value(u"FTP_USER"_s), ftp.value(u"FTP_PASSWORD"_s));

        const QString answers = path(u"answers-ftp"_s);
        QProcess* desk = start(u"a"_s, answers);
        QTRY_VERIFY2_WITH_TIMEOUT(
            windows(desk->processId(), kPersonsTitle).size() == 1, "the window did not appear", 30000);
        QTRY_VERIFY_WITH_TIMEOUT(proxy.clientClosed(), 5000);
        QCOMPARE(proxy.connections(), 1);
        const QStringList expected {u"USER "_s + ftp.value(u"FTP_USER"_s), u"PASS "_s + ftp.value(u"FTP_PASSWORD"_s),
            u"TYPE I"_s, u"SYST"_s, u"CWD all"_s, u"SIZE chast_am.DB"_s, u"SIZE firsttable_am.DB"_s};
        // Not QCOMPARE: a mismatch must not print the password.
        const QStringList sent = proxy.lines();
        QVERIFY2(sent == expected, qPrintable(QStringList(sent.mid(2)).join(u" | ")));
        QCOMPARE(answered(answers).size(), 0);
    }

    // Edition A with its update server down: one error box within the bounds, then the window. The diagnostics
    // switched on in the INI file say where the check failed, without the password.
    void tableCheckServerDown()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        writeSettings(port, QString(), u"[diagnostics]\nrules=dirdesk.tablecheck.debug=true\n"_s);
        writeNetrc(u"desk"_s, u"secret-word"_s);

        const QString answers = path(u"answers-down"_s);
        QElapsedTimer clock;
        clock.start();
        QProcess* desk = start(u"a"_s, answers, true);
        QTRY_VERIFY2_WITH_TIMEOUT(
            windows(desk->processId(), kPersonsTitle).size() == 1, "the window did not appear", 30000);
        QVERIFY(clock.elapsed() < 25000);
        QTest::qWait(300);
        const QList<QJsonObject> boxes = answered(answers);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].value(u"icon"_s).toInt(), int(QMessageBox::Critical));
        QVERIFY(!boxes[0].value(u"text"_s).toString().isEmpty());
        QVERIFY(!boxes[0].value(u"text"_s).toString().contains(u"secret-word"_s));
        QString errors;
        const QString expected
            = u"dirdesk.tablecheck: table check against 127.0.0.1:%1 failed while logging in"_s.arg(port);
        QTRY_VERIFY2_WITH_TIMEOUT(
            (errors += QString::fromUtf8(desk->readAllStandardError())).contains(expected), qPrintable(errors), 5000);
        QVERIFY(!errors.contains(u"secret-word"_s));
    }

    // Edition A against a server that answers every command 19 s late, each reply within its own bound: the
    // whole check has a bound of its own, so one box says so and the window is up within 30 s of the start.
    void tableCheckSlowServer()
    {
        const QMap<QString, QString> ftp
            = readFixtureFile(QDir(stateDir()).filePath(u"ftp-slow.env"_s)).value_or(QMap<QString, QString>());
        if (ftp.isEmpty())
            QSKIP("no slow FTP test server (the ftp_slow fixture provides one)");
        writeSettings(quint16(ftp.value(u"FTP_PORT"_s).toUInt()));
        writeNetrc(ftp.value(u"FTP_USER"_s), ftp.value(u"FTP_PASSWORD"_s));

        const QString answers = path(u"answers-slow"_s);
        QProcess* desk = start(u"a"_s, answers);
        // The bound is the behaviour here: a clock of its own, since a QTRY timeout counts only its waits.
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY2_WITH_TIMEOUT(
            windows(desk->processId(), kPersonsTitle).size() == 1, "the window did not appear", 30000);
        QVERIFY2(clock.elapsed() < 30000, "the window did not appear within 30 s");
        const QList<QJsonObject> boxes = answered(answers);
        QCOMPARE(boxes.size(), 1);
        const QString text = boxes[0].value(u"text"_s).toString();
        QVERIFY2(text.contains(u"не уложилась в 25 с"_s), qPrintable(text));
        QVERIFY(!text.contains(ftp.value(u"FTP_PASSWORD"_s)));
    }

    void editionBConnectsNowhere()
    {
        QTcpServer updateServer;
        QVERIFY(updateServer.listen(QHostAddress::LocalHost, 0));
        writeSettings(updateServer.serverPort());
        writeNetrc(u"desk"_s, u"pw"_s);
        const QString answers = path(u"answers-b"_s);
        QProcess* desk = start(u"b"_s, answers);
        QTRY_VERIFY2_WITH_TIMEOUT(
            windows(desk->processId(), kPersonsTitle).size() == 1, "the window did not appear", 20000);
        QTest::qWait(500);
        QVERIFY(!updateServer.hasPendingConnections());
        QCOMPARE(answered(answers).size(), 0);
    }

    // The window manager's close (Alt+F4) is refused; the enterprise window's minimize takes the desk down and
    // the restore from the taskbar brings the enterprise window back in its normal size.
    void closeAndMinimizeUnderWindowManager()
    {
        writeSettings(1);
        QProcess* desk = start(u"b"_s, path(u"answers-wm"_s));
        QStringList persons;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (persons = windows(desk->processId(), kPersonsTitle)).size() == 1, "the window did not appear", 20000);
        // The window manager's events settle before each step, as they would between an operator's actions.
        QTest::qWait(1000);
        run(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, persons[0]});
        run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"F11"_s});
        QStringList enterprise;
        QTRY_VERIFY2_WITH_TIMEOUT((enterprise = windows(desk->processId(), kEnterpriseTitle)).size() == 1,
            "F11 did not show the enterprise window", 10000);
        QTest::qWait(1000);
        run(u"xdotool"_s, {u"windowminimize"_s, u"--sync"_s, enterprise[0]});
        const auto left = [&]() -> QString {
            QStringList states;
            for (const QString& w : windows(desk->processId()))
                states << run(u"xprop"_s, {u"-id"_s, w, u"WM_NAME"_s, u"WM_STATE"_s, u"_NET_WM_STATE"_s}).simplified();
            return u"the desk did not go down to the taskbar: "_s + states.join(u" | "_s);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(windows(desk->processId()).isEmpty(), qPrintable(left()), 10000);

        QTest::qWait(1000);
        run(u"xdotool"_s, {u"windowmap"_s, persons[0]});
        run(u"xdotool"_s, {u"windowactivate"_s, persons[0]});
        QTRY_VERIFY2_WITH_TIMEOUT(
            windows(desk->processId(), kEnterpriseTitle).size() == 1, "the enterprise window did not come back", 10000);
        // Normal, not maximized on a 1280 screen.
        QString geometry;
        const auto normalWidth = [&] {
            geometry = run(u"xdotool"_s, {u"getwindowgeometry"_s, enterprise[0]});
            const int width = geometry.section(u"Geometry: "_s, 1).trimmed().section(u'x', 0, 0).toInt();
            return width > 0 && width <= 1024;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(normalWidth(), qPrintable(geometry), 5000);
        // In the normal state the window stands on its place, frame included: the normal frame, not the one it
        // had while maximized.
        QTRY_COMPARE_WITH_TIMEOUT(frameGeometry(enterprise[0]), QRect(0, 0, 1024, 740), 5000);

        // The title bar's close and Alt+F4 are refused while no exit button was used.
        run(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, persons[0]});
        run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"alt+F4"_s});
        run(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, enterprise[0]});
        run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"alt+F4"_s});
        QTest::qWait(1000);
        QCOMPARE(windows(desk->processId(), kPersonsTitle), persons);
        QCOMPARE(windows(desk->processId(), kEnterpriseTitle), enterprise);
        QCOMPARE(desk->state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(DeskProcessesTest)
#include "tst_desk_processes.moc"
