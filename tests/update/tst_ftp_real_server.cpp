// The whole check as the window runs it (INI file, .netrc, FTP) against a real FTP server on loopback, which
// the CTest fixture started with the directory "all" holding the two table files.

#include "data/Error.h"
#include "data/update/StartupTableCheck.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace dirdesk;

namespace {

// Holds the values of ftp.env as text. The port stays a string because deploy() only pastes it
// into the INI file.
struct FtpServer {
    QString host;
    QString port;
    QString user;
    QString password;
    QString home;
};

// Gives nullopt in two cases: no state directory, or an ftp.env that could not be read.
// initTestCase() asks stateDir() again to tell them apart. A key absent from the file is no
// failure here, it yields an empty string.
std::optional<FtpServer> ftpServer()
{
    if (test::stateDir().isEmpty())
        return std::nullopt;
    const std::optional<QMap<QString, QString>> env
        = test::readFixtureFile(QDir(test::stateDir()).filePath(QStringLiteral("ftp.env")));
    if (!env)
        return std::nullopt;
    return FtpServer {.host = env->value(QStringLiteral("FTP_HOST")),
        .port = env->value(QStringLiteral("FTP_PORT")),
        .user = env->value(QStringLiteral("FTP_USER")),
        .password = env->value(QStringLiteral("FTP_PASSWORD")),
        .home = env->value(QStringLiteral("FTP_HOME"))};
}

// Truncates first, so a shorter file leaves no tail of the longer one written for an earlier row.
// True only when the whole content was taken.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// An unreadable file and an empty one both give an empty array, so callers that need content have
// to test for it.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class FtpRealServerTest : public QObject {
    Q_OBJECT

private:
    FtpServer m_server;
    QTemporaryDir m_temp;
    QString m_data;
    // Working directory before the first check ran; cleanup() returns to it.
    QString m_startDir;

    // The desk's INI file names the server; the data directory is the one of firms1's SQLite files.
    void deploy(const QString& password)
    {
        // The path is relative on purpose: sizes() expects it to end up as "data" beside
        // dirdesk.conf, not below the working directory.
        const QByteArray ini = "[firms1]\ndriver=sqlite\npath=data\n\n[update]\nhost=" + m_server.host.toUtf8()
            + "\nport=" + m_server.port.toUtf8() + "\n";
        const QString config = m_temp.filePath(QStringLiteral("dirdesk.conf"));
        QVERIFY(writeFile(config, ini));
        const QString netrc = m_temp.filePath(QStringLiteral("netrc"));
        // Login and password are written without quotes, so they must hold no blanks.
        QVERIFY(writeFile(netrc,
            "machine " + m_server.host.toUtf8() + "\n  login " + m_server.user.toUtf8() + "\n  password "
                + password.toUtf8() + "\n"));
        // A new file gets its mode from the umask and is often readable by others; the .netrc
        // reader refuses such a file.
        QCOMPARE(::chmod(QFile::encodeName(netrc).constData(), 0600), 0);
        // run() is called without arguments, so both paths have to be in the environment before it
        // starts.
        qputenv("DIRDESK_CONFIG", QFile::encodeName(config));
        qputenv("NETRC", QFile::encodeName(netrc));
    }

    QByteArray serverFile(const QString& name) const
    {
        return readFile(m_server.home + QStringLiteral("/all/") + name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const std::optional<FtpServer> server = ftpServer();
        if (!server) {
            // Started by hand there is no server, so the tests are skipped; under CTest a missing
            // ftp.env means a broken fixture and must fail.
            if (test::stateDir().isEmpty())
                QSKIP("runs under CTest, which starts the FTP server");
            QFAIL("the FTP server fixture did not leave ftp.env");
        }
        m_server = *server;
        QVERIFY(m_temp.isValid());
        m_data = m_temp.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(m_data));
        m_startDir = QDir::currentPath();
        // With an empty table file the "larger server file" row would have no byte to cut off.
        QVERIFY(!serverFile(QStringLiteral("chast_am.DB")).isEmpty());
    }

    // Runs after each row, failed ones too, since a successful check changes the working directory
    // of the whole process.
    void cleanup() { QDir::setCurrent(m_startDir); }

    void sizes_data()
    {
        QTest::addColumn<qsizetype>("shorterBy"); // how much smaller the local chast_am.DB is than the server's
        QTest::addColumn<int>("outdated");

        QTest::newRow("equal sizes") << qsizetype(0) << 0;
        QTest::newRow("larger server file") << qsizetype(1) << 1;
    }

    void sizes()
    {
        QFETCH(qsizetype, shorterBy);
        QFETCH(int, outdated);

        const QByteArray persons = serverFile(QStringLiteral("chast_am.DB"));
        // With shorterBy 1 the local copy lacks the last byte of the server's file, the smallest
        // difference there is.
        QVERIFY(writeFile(m_data + QStringLiteral("/chast_am.DB"), persons.left(persons.size() - shorterBy)));
        // The second table is an exact copy, so the first one alone decides the flag.
        QVERIFY(
            writeFile(m_data + QStringLiteral("/firsttable_am.DB"), serverFile(QStringLiteral("firsttable_am.DB"))));
        deploy(m_server.password);

        StartupTableCheck check;
        check.run();
        QCOMPARE(check.TablesOutdated, outdated);
        QCOMPARE(check.DataDir, m_data);
        // The system may report the working directory with symbolic links resolved, hence the
        // canonical path; DataDir keeps its spelling.
        QCOMPARE(QDir::currentPath(), QFileInfo(m_data).canonicalFilePath());
    }

    void wrongPassword()
    {
        const QString wrong = QStringLiteral("not-") + m_server.password;
        deploy(wrong);
        StartupTableCheck check;
        try {
            check.run();
            QFAIL("a wrong password was accepted");
        } catch (const Error& e) {
            // The server's own words, without its code.
            QVERIFY2(e.text().startsWith(QStringLiteral("Authentication failed")), qPrintable(e.text()));
            // The password actually sent is the wrong one, so that is the text the message must
            // not repeat.
            QVERIFY(!e.text().contains(wrong));
        }
        // A failed login says nothing about the tables: the flag stays down and neither directory
        // is touched.
        QCOMPARE(check.TablesOutdated, 0);
        QCOMPARE(check.DataDir, QString());
        QCOMPARE(QDir::currentPath(), m_startDir);
    }
};

QTEST_GUILESS_MAIN(FtpRealServerTest)
#include "tst_ftp_real_server.moc"
