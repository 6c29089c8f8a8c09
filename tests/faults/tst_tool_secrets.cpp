// A password given to the support tool, in an INI file's options= line or in a connection string for the
// import, never shows up in what the tool prints: not in --explain, not in any error, whatever goes wrong.

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

const QString kSecret = u"Sekret-4711"_s;
// Pieces of a password with a blank in it, which libpq would quote back one at a time.
const QStringList kPieces {u"Sekret"_s, u"4711"_s};

// A port on loopback that nobody listens on.
QString closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return u"1"_s;
    return QString::number(probe.serverPort());
}

} // namespace

class ToolSecretsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    PostgresServer m_server;

    QString config(const QString& port, const QString& dbname, const QString& options)
    {
        const QString path = m_dir.filePath(u"dirdesk.conf"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(u"[firms1]\ndriver=postgres\nhost=%1\nport=%2\ndbname=%3\nuser=%4\noptions=%5\n"_s
                       .arg(m_server.host, port, dbname, m_server.user, options)
                       .toUtf8());
        return path;
    }

    static void verifyNoSecret(const ToolRun& run, bool pieces)
    {
        const QString shown = run.out + run.err;
        QVERIFY2(!shown.contains(kSecret), qPrintable(shown));
        if (pieces) {
            for (const QString& piece : kPieces)
                QVERIFY2(!shown.contains(piece), qPrintable(shown));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        const std::optional<PostgresServer> server = postgresServer();
        QVERIFY2(server, "the PostgreSQL fixture of the test run is not available");
        m_server = *server;
        createPostgresDatabase(m_server, u"dirdesk_secrets"_s);
        DirectoryRows rows;
        rows.persons.push_back(
            Row {null(), QVariant(u"Иванов"_s), null(), null(), null(), null(), QVariant(u"1"_s), null()});
        writePostgresDirectory(m_server.conninfo(u"dirdesk_secrets"_s), rows);
    }

    void searchWithPasswordInOptions_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("pieces"); // the password has a blank: no piece of it may show either

        QTest::newRow("bare") << u"password="_s + kSecret << false;
        QTest::newRow("quoted, with blanks around =") << u"sslmode=disable password = '"_s + kSecret + u"'"_s << false;
        QTest::newRow("unquoted blank in it") << u"password=Sekret 4711"_s << true;
        QTest::newRow("unterminated quote") << u"password='Sekret 4711"_s << true;
        QTest::newRow("bad option after it") << u"password="_s + kSecret + u" sslmode=bogus"_s << false;
    }

    // A password in the INI file is refused before anything connects, in words that name the file and say
    // where a password belongs; nothing of it is echoed.
    void searchWithPasswordInOptions()
    {
        QFETCH(QString, options);
        QFETCH(bool, pieces);
        const QString path = config(m_server.port, u"dirdesk_secrets"_s, options);
        QVERIFY(!path.isEmpty());
        const ToolRun run = runTool({u"search"_s, u"--config"_s, path, u"--window"_s, u"persons"_s, u"--edition"_s,
            u"a"_s, u"--name"_s, u"иванов"_s, u"--explain"_s});
        QVERIFY2(run.exitCode == 1, qPrintable(run.err));
        QVERIFY2(run.err.contains(u"~/.pgpass"_s) && run.err.contains(path), qPrintable(run.err));
        verifyNoSecret(run, pieces);
    }

    // Without a password in it, the same file works; what --explain, a failed connection and the connect
    // diagnostics print show no password either (libpq takes it from the password file).
    void searchWithPasswordFile_data()
    {
        QTest::addColumn<QString>("where"); // up: the fixture's server; down: a closed port
        QTest::addColumn<QString>("dbname");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("explain, search works") << u"up"_s << u"dirdesk_secrets"_s << 0;
        QTest::newRow("no such database") << u"up"_s << u"no_such_database"_s << 1;
        QTest::newRow("server down") << u"down"_s << u"dirdesk_secrets"_s << 1;
    }

    void searchWithPasswordFile()
    {
        QFETCH(QString, where);
        QFETCH(QString, dbname);
        QFETCH(int, exitCode);
        const QString passfile = m_dir.filePath(u"pgpass"_s);
        QFile file(passfile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(u"*:*:*:*:%1\n"_s.arg(kSecret).toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        const QString path = config(where == u"up" ? m_server.port : closedPort(), dbname, u"passfile="_s + passfile);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_LOGGING_RULES"_s, u"dirdesk.*.debug=true"_s);
        const ToolRun run = runTool({u"search"_s, u"--config"_s, path, u"--window"_s, u"persons"_s, u"--edition"_s,
                                        u"a"_s, u"--name"_s, u"иванов"_s, u"--explain"_s},
            environment);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        if (exitCode == 0)
            QVERIFY2(run.err.contains(u"statement:"_s) && run.out.contains(u"Иванов"_s), qPrintable(run.err));
        else
            QVERIFY2(run.err.contains(u"Не удалось подключиться"_s), qPrintable(run.err));
        // The diagnostics were on: the connection is named, by its server and user.
        const QString connectLine = exitCode == 0 ? u"connected to %1:%2"_s.arg(m_server.host, m_server.port)
                                                  : u"connect to hosts %1,"_s.arg(m_server.host);
        QVERIFY2(run.err.contains(connectLine) && run.err.contains(u"user "_s + m_server.user), qPrintable(run.err));
        verifyNoSecret(run, false);
    }

    void importWithPassword_data()
    {
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<bool>("pieces");
        const QString down = u"host=127.0.0.1 port=%1 dbname=x user=postgres"_s.arg(closedPort());
        QTest::newRow("server down") << down + u" password="_s + kSecret << false;
        QTest::newRow("server down, address form")
            << u"postgresql://postgres:%1@127.0.0.1:%2/x"_s.arg(kSecret, closedPort()) << false;
        QTest::newRow("bad option after it") << down + u" password="_s + kSecret + u" sslmode=bogus"_s << false;
        QTest::newRow("unquoted blank in it") << down + u" password=Sekret 4711"_s << true;
    }

    void importWithPassword()
    {
        QFETCH(QString, conninfo);
        QFETCH(bool, pieces);
        const QString csv = m_dir.filePath(u"persons.csv"_s);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("hidden,name,street,house,body,flat,phone,settlement\n,a,b,c,d,e,f,g\n");
        file.close();
        const ToolRun run = runTool({u"import"_s, u"--pg"_s, conninfo, u"--persons"_s, csv});
        QVERIFY2(run.exitCode == 1, qPrintable(run.err));
        QVERIFY2(run.err.contains(u"PostgreSQL"_s), qPrintable(run.err));
        verifyNoSecret(run, pieces);
    }
};

QTEST_GUILESS_MAIN(ToolSecretsTest)
#include "tst_tool_secrets.moc"
