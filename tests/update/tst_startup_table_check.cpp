// The start-up table check against a scripted server: the exact lines sent, the replies accepted and refused,
// the bounds, and the state the check leaves behind (flag, data directory, current directory, connection).

#include "data/Error.h"
#include "data/update/FtpClient.h"
#include "data/update/StartupTableCheck.h"
#include "tests/update/ScriptedFtpServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using dirdesk::test::ScriptedFtpServer;

namespace {

// Mixes ASCII and Cyrillic so that its UTF-8 and Windows-1251 bytes differ; the masking rows need
// both forms. The constants below are built from it in order of definition, so it has to stay
// first.
const QString kPassword = QStringLiteral("pw-Секрет-42");
const FtpCredentials kCredentials {QStringLiteral("dirdesk"), kPassword};
// Short enough for the cases that wait on purpose, long enough for a busy machine.
const FtpBounds kBounds {std::chrono::milliseconds(3000), std::chrono::milliseconds(1000)};

QByteArray line(const char* text)
{
    return QByteArray(text) + "\r\n";
}

// Makes one script entry from each text. An entry answers one step of the exchange, so a
// multi-line reply has to be added as a single QByteArray instead.
QByteArrayList replies(std::initializer_list<const char*> texts)
{
    QByteArrayList list;
    for (const char* text : texts)
        list << line(text);
    return list;
}

// The replies of a server that lets the client in and into "all".
QByteArrayList loggedIn()
{
    // The greeting comes first and answers no command; the other five answer USER, PASS, TYPE I,
    // SYST and CWD. A script therefore has one entry more than the client sends lines.
    return replies({"220 ready", "331 Password required", "230 Logged in", "200 Type set to I", "215 UNIX Type: L8",
        "250 Directory changed"});
}

// Lines are listed without CR LF, which exchange() adds before comparing.
const QByteArrayList kLoginLines = {"USER dirdesk", "PASS " + kPassword.toUtf8(), "TYPE I", "SYST"};
// The order is relied on by the rows: mid(0, 5) ends with CWD and mid(0, 6) with the first SIZE.
const QByteArrayList kAllLines = kLoginLines + QByteArrayList {"CWD all", "SIZE chast_am.DB", "SIZE firsttable_am.DB"};

// The content is filler, as the check asks the server for nothing but sizes. Size 0 makes an empty
// file.
void writeFile(const QString& path, qsizetype size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(size, 'x'));
}

// Resolves symbolic links, because the working directory may be reported in resolved form. The
// result is empty for a path that does not exist.
QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

class StartupTableCheckTest : public QObject {
    Q_OBJECT

private:
    QString m_startDir;
    QTemporaryDir m_temp;

    // Stands in for a parsed INI file. The directory is passed on exactly as given, which
    // trailingSeparatorJoinsOnce() depends on.
    UpdateSettings settings(quint16 port, const QString& dataDir) const
    {
        UpdateSettings s;
        s.configFile = QStringLiteral("(test)");
        s.host = QStringLiteral("127.0.0.1");
        s.port = port;
        s.dataDir = dataDir;
        return s;
    }

    // Local table files of 100 and 200 bytes.
    QString dataDir()
    {
        const QString dir = m_temp.filePath(QStringLiteral("data"));
        QDir().mkpath(dir);
        // Both files are rewritten on each call, so a test gets 100 and 200 bytes whatever ran
        // before it.
        writeFile(dir + QStringLiteral("/chast_am.DB"), 100);
        writeFile(dir + QStringLiteral("/firsttable_am.DB"), 200);
        return dir;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        // Taken before any check has run, since a successful one moves the process into its data
        // directory.
        m_startDir = QDir::currentPath();
    }

    // Without the way back, a row that expects the working directory unchanged would fail after a
    // successful one.
    void cleanup() { QDir::setCurrent(m_startDir); }

    // Rows for exchange(): what the server answers, what it must receive, and the state left
    // behind. The data directory is recorded once CWD is accepted, but it becomes the current one
    // only after both SIZE replies, so a failure in between gives true and false.
    void exchange_data()
    {
        QTest::addColumn<QByteArrayList>("script");
        QTest::addColumn<QByteArrayList>("sent");
        QTest::addColumn<QString>("error"); // a part of the error text; empty: the check succeeds
        QTest::addColumn<int>("outdated");
        QTest::addColumn<bool>("dataDirSet");
        QTest::addColumn<bool>("madeCurrent");

        // Special script entries: one where the server stays quiet and one where it drops the
        // connection. Cut may also follow some bytes in the same entry.
        const QByteArray silent = ScriptedFtpServer::Silent;
        const QByteArray cut = ScriptedFtpServer::Cut;

        QTest::newRow("331 then 230, equal sizes")
            << loggedIn() + replies({"213 100", "213 200"}) << kAllLines << QString() << 0 << true << true;
        // A 230 in answer to USER means the login is complete, so PASS must not be sent and six
        // lines remain.
        QTest::newRow("230 without PASS")
            << replies({"220 ready", "230 Logged in", "200 ok", "215 UNIX", "250 ok", "213 100", "213 200"})
            << QByteArrayList {"USER dirdesk", "TYPE I", "SYST", "CWD all", "SIZE chast_am.DB", "SIZE firsttable_am.DB"}
            << QString() << 0 << true << true;
        QTest::newRow("CWD answered 200, SYST 200")
            << replies({"220 ready", "331 pw", "230 in", "200 ok", "200 ok", "200 ok", "213 100", "213 200"})
            << kAllLines << QString() << 0 << true << true;
        // Of the negative answers to SYST, 500 is let through, while "SYST 502 refused" below ends
        // the check.
        QTest::newRow("SYST 500 accepted") << replies(
            {"220 ready", "331 pw", "230 in", "200 ok", "500 Unknown command", "250 ok", "213 100", "213 200"})
                                           << kAllLines << QString() << 0 << true << true;
        // 213 4096 against a local file of 200 bytes raises the flag; it is a finding, not an
        // error.
        QTest::newRow("larger server file")
            << loggedIn() + replies({"213 100", "213 4096"}) << kAllLines << QString() << 1 << true << true;
        // A refused SIZE marks the table as outdated, and the second SIZE is still sent.
        QTest::newRow("SIZE 550") << loggedIn() + replies({"550 chast_am.DB: No such file", "213 200"}) << kAllLines
                                  << QString() << 1 << true << true;
        // Two tables without a size still give 1: TablesOutdated is a flag, not a count.
        QTest::newRow("SIZE unknown to the server")
            << loggedIn() + replies({"502 Command not implemented", "502 Command not implemented"}) << kAllLines
            << QString() << 1 << true << true;
        QTest::newRow("213 with text before the size")
            << loggedIn() + replies({"213 size 100", "213 200"}) << kAllLines << QString() << 0 << true << true;
        // "100 bytes" yields no usable size, so the table counts as outdated although the number
        // would match.
        QTest::newRow("213 with text after the size")
            << loggedIn() + replies({"213 100 bytes", "213 200"}) << kAllLines << QString() << 1 << true << true;
        // The greeting is one entry with a blank line and an indented last line; mid(1) removes
        // the usual greeting it replaces.
        QTest::newRow("multi-line greeting")
            << QByteArrayList {"220-Welcome\r\n220-to the update server\r\n\r\n   220 ready\r\n"} + loggedIn().mid(1)
                + replies({"213 100", "213 200"})
            << kAllLines << QString() << 0 << true << true;
        // The line " required" has no code and must not be taken for the end of the 331 reply.
        QTest::newRow("multi-line replies") << replies({"220 ready"})
                + QByteArrayList {"331-Password\r\n required\r\n331 now\r\n", "230-Hello\r\n230 in\r\n"}
                + replies({"200 ok", "215 UNIX"}) + QByteArrayList {"250-Directory\r\n250 changed\r\n"}
                + replies({"213 100", "213 200"})
                                            << kAllLines << QString() << 0 << true << true;

        // After a bad greeting nothing may be sent, so the list of lines is empty.
        QTest::newRow("greeting not 220") << replies({"421 Too many connections"}) << QByteArrayList {}
                                          << u"Too many connections"_s << 0 << false << false;
        QTest::newRow("USER refused") << replies({"220 ready", "530 Not allowed"}) << QByteArrayList {"USER dirdesk"}
                                      << u"Not allowed"_s << 0 << false << false;
        // mid(0, 2) is USER and PASS: the client stops at the refusal and does not go on to TYPE.
        QTest::newRow("login refused 530") << replies({"220 ready", "331 pw", "530 Login incorrect."})
                                           << kLoginLines.mid(0, 2) << u"Login incorrect."_s << 0 << false << false;
        QTest::newRow("multi-line refusal")
            << replies({"220 ready", "331 pw"}) + QByteArrayList {"530-Login incorrect.\r\n530 Try again.\r\n"}
            << kLoginLines.mid(0, 2) << u"Login incorrect.\nTry again."_s << 0 << false << false;
        // 332 asks for an account, which the client does not supply, so it ends the login like a
        // refusal.
        QTest::newRow("PASS answered 332") << replies({"220 ready", "331 pw", "332 Need account"})
                                           << kLoginLines.mid(0, 2) << u"Need account"_s << 0 << false << false;
        QTest::newRow("TYPE I refused") << replies({"220 ready", "331 pw", "230 in", "504 Type not supported"})
                                        << kLoginLines.mid(0, 3) << u"Type not supported"_s << 0 << false << false;
        QTest::newRow("SYST 502 refused") << replies({"220 ready", "331 pw", "230 in", "200 ok", "502 Not implemented"})
                                          << kLoginLines << u"Not implemented"_s << 0 << false << false;
        // With no text to show, the message falls back to the reply's code.
        QTest::newRow("refusal without text") << replies({"220 ready", "331 pw", "230 in", "200 ok", "215 UNIX", "550"})
                                              << kAllLines.mid(0, 5) << u"кодом 550"_s << 0 << false << false;
        QTest::newRow("CWD refused") << loggedIn().mid(0, 5) + replies({"550 all: No such file or directory"})
                                     << kAllLines.mid(0, 5) << u"all: No such file or directory"_s << 0 << false
                                     << false;

        QTest::newRow("greeting never comes")
            << QByteArrayList {silent} << QByteArrayList {} << u"приветствия"_s << 0 << false << false;
        // The message names the command but not its argument, since that would be the password.
        // The 1 s is the second value of kBounds.
        QTest::newRow("PASS never answered")
            << replies({"220 ready", "331 pw"}) + QByteArrayList {silent} << kLoginLines.mid(0, 2)
            << u"ответа на команду PASS за 1 с"_s << 0 << false << false;
        // Here the argument is shown, as a file name is no secret. CWD had succeeded, so DataDir
        // is already set.
        QTest::newRow("SIZE never answered") << loggedIn() + QByteArrayList {silent} << kAllLines.mid(0, 6)
                                             << u"ответа на команду SIZE chast_am.DB за 1 с"_s << 0 << true << false;
        QTest::newRow("connection cut during login") << replies({"220 ready"}) + QByteArrayList {cut}
                                                     << kLoginLines.mid(0, 1) << u"прервано"_s << 0 << false << false;
        // 999 against 100 raises the flag at once, and the later failure does not take it back.
        QTest::newRow("connection cut during SIZE after a difference")
            << loggedIn() + replies({"213 999"}) + QByteArrayList {cut} << kAllLines << u"прервано"_s << 1 << true
            << false;
        // "213 10" is the start of a reply whose line never ended. Taken as size 10 it would raise
        // the flag, so the expected 0 shows that it was not used.
        QTest::newRow("connection cut in the middle of a SIZE reply")
            << loggedIn() + QByteArrayList {"213 10" + cut} << kAllLines.mid(0, 6) << u"прервано"_s << 0 << true
            << false;
        QTest::newRow("garbage greeting") << QByteArrayList {"SSH-2.0-OpenSSH_9.2p1 Debian\r\n"} << QByteArrayList {}
                                          << u"не ответ по протоколу FTP"_s << 0 << false << false;
        QTest::newRow("garbage answer to SIZE")
            << loggedIn() + QByteArrayList {"HTTP/1.1 400 Bad Request\r\n"} << kAllLines.mid(0, 6)
            << u"не ответ по протоколу FTP"_s << 0 << true << false;
        // No line end ever comes; the length limit has to stop the client, not the wait for a
        // greeting.
        QTest::newRow("over-long line") << QByteArrayList {QByteArray(5000, 'x')} << QByteArrayList {}
                                        << u"длиннее 4096 байт"_s << 0 << false << false;
        // Valid continuation lines of 102 bytes are piled up past 71680 bytes, so only the limit
        // for a whole reply can refuse them.
        QByteArray flood = "220-Welcome\r\n";
        while (flood.size() <= 70 * 1024)
            flood += "220-" + QByteArray(96, 'y') + "\r\n";
        QTest::newRow("over-long reply") << QByteArrayList {flood + "220 ready\r\n"} << QByteArrayList {}
                                         << u"длиннее 65536 байт"_s << 0 << false << false;
    }

    void exchange()
    {
        QFETCH(QByteArrayList, script);
        QFETCH(QByteArrayList, sent);
        QFETCH(QString, error);
        QFETCH(int, outdated);
        QFETCH(bool, dataDirSet);
        QFETCH(bool, madeCurrent);

        const QString dir = dataDir();
        // Created before the check, which needs its port.
        ScriptedFtpServer server(script);
        StartupTableCheck check;
        check.TablesOutdated = 1; // the check starts by clearing it
        // Stays empty when run() returns normally, so one comparison covers both outcomes.
        QString thrown;
        try {
            check.run(settings(server.port(), dir), kCredentials, kBounds);
        } catch (const Error& e) {
            thrown = e.text();
        }
        // The check object is still alive here, so a connection seen as closed was not closed by
        // its destructor.
        const ScriptedFtpServer::Result result = server.finish();

        if (error.isEmpty()) {
            QCOMPARE(thrown, QString());
        } else {
            QVERIFY2(thrown.contains(error), qPrintable(thrown));
            QVERIFY(!thrown.contains(kPassword));
        }
        // The comparison is of whole lines with CR LF, so an extra, missing or reordered command
        // fails the row.
        QByteArrayList expected;
        for (const QByteArray& l : sent)
            expected << l + "\r\n";
        QCOMPARE(result.received, expected);
        // When the server hangs up first, clientClosed says nothing about the client, so those
        // rows leave it out.
        const bool serverCuts = std::any_of(script.cbegin(), script.cend(),
            [](const QByteArray& entry) { return entry.endsWith(ScriptedFtpServer::Cut); });
        if (!serverCuts)
            QVERIFY2(result.clientClosed, "the client left the connection open");
        QCOMPARE(check.TablesOutdated, outdated);
        // DataDir is compared as spelled, the working directory in resolved form.
        QCOMPARE(check.DataDir, dataDirSet ? dir : QString());
        QCOMPARE(QDir::currentPath(), madeCurrent ? canonical(dir) : canonical(m_startDir));
    }

    // What the server says reaches the error report decoded (UTF-8, else Windows-1251), without control and
    // invisible format characters, and with the password masked wherever it stands.
    void serverTextShown_data()
    {
        QTest::addColumn<QByteArrayList>("script");
        QTest::addColumn<QString>("shown"); // a refusal's whole text; the end of the text for a reply quoted

        // The entry after these two answers PASS, so the password has been sent by the time the
        // tested text arrives.
        const QByteArrayList beforePass = replies({"220 ready", "331 pw"});
        const QByteArray password = kPassword.toUtf8();
        // Encodes the password by hand: the letters А to я lie in one run in both sets, so С,
        // U+0421, becomes 0x0421 - 0x0410 + 0xC0 = 0xD1. Ё lies outside that run, so a new
        // password must not contain it.
        QByteArray passwordCp1251;
        for (const QChar c : kPassword)
            passwordCp1251 += c.unicode() < 0x80 ? char(c.unicode()) : char(c.unicode() - 0x0410 + 0xC0);

        QTest::newRow("Windows-1251") << beforePass
                + QByteArrayList {"530 \xcd\xe5\xe2\xe5\xf0\xed\xfb\xe9 \xef\xe0\xf0\xee\xeb\xfc\r\n"}
                                      << u"Неверный пароль"_s;
        QTest::newRow("UTF-8") << beforePass + replies({"530 Неверный пароль"}) << u"Неверный пароль"_s;
        // Only the escape and bell characters go; the printable rest, such as "[31m", stays as
        // harmless text.
        QTest::newRow("escape sequence and bell")
            << beforePass + QByteArrayList {"530 Login \x1b[31mincorrect\x07\x1b[0m\r\n"}
            << u"Login [31mincorrect[0m"_s;
        // The tab becomes a space while the other two vanish. The literal is split because a "c"
        // right after \x9b would be read as another hex digit.
        QTest::newRow("C1 control, DEL and tab") << beforePass
                + QByteArrayList {"530 Login\tin\xc2\x9b"
                                  "cor\x7frect\r\n"}
                                                 << u"Login incorrect"_s;
        // Both characters are printable to a naive test for control codes, yet the first can
        // reverse how the text is displayed.
        QTest::newRow("right-to-left override and zero-width space") << beforePass
                + QByteArrayList {"530 Login \xe2\x80\xae"
                                  "incorrect\xe2\x80\x8b\r\n"} << u"Login incorrect"_s;
        // The newline joining the lines is a control character too, but it has to survive the
        // cleaning.
        QTest::newRow("multi-line, each line cleaned") << beforePass
                + QByteArrayList {"530-Login\x07 incorrect.\r\n530 Try \x1b"
                                  "again.\r\n"} << u"Login incorrect.\nTry again."_s;
        QTest::newRow("password echoed") << beforePass
                + QByteArrayList {"530 Login incorrect: PASS " + password + "\r\n"}
                                         << u"Login incorrect: PASS ***"_s;
        // The password stands there twice, so replacing the first occurrence alone is not enough.
        QTest::newRow("password echoed in Windows-1251")
            << beforePass + QByteArrayList {"530 Bad " + passwordCp1251 + " (" + passwordCp1251 + ")\r\n"}
            << u"Bad *** (***)"_s;
        // The first five bytes are "pw-" and the two bytes of "С", so the split falls between
        // letters. Control characters must be removed before the search for the password, or it
        // would not match and would then be shown whole.
        QTest::newRow("password split by control characters")
            << beforePass + QByteArrayList {"530 Bad " + password.left(5) + "\x01\x07" + password.mid(5) + "\r\n"}
            << u"Bad ***"_s;
        // The answer to SYST is no FTP reply and is quoted in the error. Masking must come before
        // shortening: a cut inside the password would leave a beginning that no longer matches it.
        QTest::newRow("password at the cut of a quoted excerpt")
            << replies({"220 ready", "331 pw", "230 in", "200 ok"})
                + QByteArrayList {"x" + QByteArray(55, 'y') + password + "\r\n"}
            << u"это не ответ по протоколу FTP: «x"_s + QString(55, u'y') + u"***»"_s;
    }

    void serverTextShown()
    {
        QFETCH(QByteArrayList, script);
        QFETCH(QString, shown);

        ScriptedFtpServer server(script);
        // Uses the client directly, so the text is the client's own and no tables are involved.
        FtpClient client(QStringLiteral("127.0.0.1"), server.port(), kBounds);
        QString thrown;
        try {
            client.connectAndLogin(kCredentials);
        } catch (const Error& e) {
            thrown = e.text();
        }
        // The server is finished before any comparison can leave the function.
        server.finish();
        // A quoted excerpt follows a longer message, so only the end is compared; a refusal has to
        // be equal as a whole.
        if (shown.contains(u'«'))
            QVERIFY2(thrown.endsWith(shown), qPrintable(thrown));
        else
            QCOMPARE(thrown, shown);
        // Looks for just the first four characters, which also catches a password that was only
        // partly masked.
        QVERIFY(!thrown.contains(kPassword.left(4)));
    }

    // A local table file that is missing (or is no ordinary file) counts as outdated, even when the server
    // announces the size a stale comparison would have matched.
    void localFileNotThere_data()
    {
        QTest::addColumn<QString>("persons"); // "file", "missing" or "directory"
        QTest::addColumn<QString>("enterprises");
        QTest::addColumn<int>("outdated");

        // The control case: two empty files match the announced 0, so the other rows owe their 1
        // to the missing file alone.
        QTest::newRow("both there") << u"file"_s << u"file"_s << 0;
        QTest::newRow("first missing") << u"missing"_s << u"file"_s << 1;
        QTest::newRow("second missing") << u"file"_s << u"missing"_s << 1;
        // A directory of the right name must not pass for a table, whatever size the system
        // reports for it.
        QTest::newRow("first a directory") << u"directory"_s << u"file"_s << 1;
    }

    void localFileNotThere()
    {
        QFETCH(QString, persons);
        QFETCH(QString, enterprises);
        QFETCH(int, outdated);

        // A directory of its own for each row, since tables left by another row would make
        // "missing" untrue.
        const QTemporaryDir dir;
        // The kind "missing" matches neither branch, so nothing is created.
        const auto make = [&](const QString& kind, const QString& name) {
            const QString path = dir.filePath(name);
            if (kind == QLatin1String("file"))
                writeFile(path, 0);
            else if (kind == QLatin1String("directory"))
                QDir().mkpath(path);
        };
        make(persons, QStringLiteral("chast_am.DB"));
        make(enterprises, QStringLiteral("firsttable_am.DB"));

        // The server says 0 for both, the size a missing file's stale record would have held.
        ScriptedFtpServer server(loggedIn() + replies({"213 0", "213 0"}));
        StartupTableCheck check;
        check.run(settings(server.port(), dir.path()), kCredentials, kBounds);
        // Both sizes are asked for even when the first local file is absent.
        QCOMPARE(server.finish().received.size(), kAllLines.size());
        QCOMPARE(check.TablesOutdated, outdated);
        // Outdated tables do not keep the data directory from becoming the current one.
        QCOMPARE(QDir::currentPath(), canonical(dir.path()));
    }

    // A data directory that does not exist is no error: the check finishes, raises the flag and
    // records the path, and the working directory stays as it was.
    void dataDirectoryThatCannotBeEntered()
    {
        const QString missing = m_temp.filePath(QStringLiteral("no-such-dir"));
        ScriptedFtpServer server(loggedIn() + replies({"213 100", "213 200"}));
        StartupTableCheck check;
        check.run(settings(server.port(), missing), kCredentials, kBounds);
        QCOMPARE(server.finish().received.size(), kAllLines.size());
        QCOMPARE(check.TablesOutdated, 1);
        QCOMPARE(check.DataDir, missing);
        QCOMPARE(QDir::currentPath(), canonical(m_startDir));
    }

    void trailingSeparatorJoinsOnce()
    {
        const QString dir = dataDir();
        ScriptedFtpServer server(loggedIn() + replies({"213 100", "213 200"}));
        StartupTableCheck check;
        // Passes "data//"; DataDir must come back without the separators, and flag 0 shows that
        // both tables were found there.
        check.run(settings(server.port(), dir + QStringLiteral("//")), kCredentials, kBounds);
        server.finish();
        QCOMPARE(check.TablesOutdated, 0);
        QCOMPARE(check.DataDir, dir);
    }

    void serverDown()
    {
        quint16 port = 0;
        {
            // Port 0 lets the system choose a free one. The listener closes at the end of this
            // block, so the port is known but nobody answers on it.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        StartupTableCheck check;
        try {
            check.run(settings(port, dataDir()), kCredentials, kBounds);
            QFAIL("no error for a server that is down");
        } catch (const Error& e) {
            // Host and port in the message tell the user which setting to look at.
            QVERIFY2(e.text().contains(QStringLiteral("127.0.0.1")) && e.text().contains(QString::number(port)),
                qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("отказал в соединении")), qPrintable(e.text()));
            QVERIFY(!e.text().contains(kPassword));
        }
        // The connection failed before CWD, so no data directory was recorded.
        QCOMPARE(check.DataDir, QString());
        QCOMPARE(QDir::currentPath(), canonical(m_startDir));
    }

    // Every reply comes well within its own bound, but the whole exchange takes longer than its bound: the
    // check ends there, says so, and leaves the state of a check that failed during login.
    void wholeExchangeBounded()
    {
        // The third value bounds the whole exchange. Replies 400 ms apart stay well below 1500,
        // but all eight need 3200 ms. Four fit into 1800 and the fifth, for SYST, would come at
        // 2000, so the check ends before CWD.
        const FtpBounds bounds {
            std::chrono::milliseconds(3000), std::chrono::milliseconds(1500), std::chrono::milliseconds(1800)};
        ScriptedFtpServer server(loggedIn() + replies({"213 100", "213 200"}), std::chrono::milliseconds(400));
        StartupTableCheck check;
        try {
            check.run(settings(server.port(), dataDir()), kCredentials, bounds);
            QFAIL("a check longer than its bound went on");
        } catch (const Error& e) {
            QVERIFY2(e.text().contains(u"127.0.0.1"_s) && e.text().contains(u"не уложилась в 1800 мс"_s),
                qPrintable(e.text()));
            QVERIFY(!e.text().contains(kPassword));
        }
        // Running out of time must close the connection as well, not just report.
        QVERIFY(server.finish().clientClosed);
        QCOMPARE(check.DataDir, QString());
        QCOMPARE(QDir::currentPath(), canonical(m_startDir));
    }

    // A name is looked up first; "localhost" may name ::1 before 127.0.0.1, where the server listens.
    void hostName()
    {
        const QString dir = dataDir();
        ScriptedFtpServer server(loggedIn() + replies({"213 100", "213 200"}));
        UpdateSettings named = settings(server.port(), dir);
        // Only the host differs from the other tests; if the first address refuses, the client has
        // to try the next one.
        named.host = QStringLiteral("localhost");
        StartupTableCheck check;
        check.run(named, kCredentials, kBounds);
        QCOMPARE(server.finish().received.size(), kAllLines.size());
        QCOMPARE(check.TablesOutdated, 0);
    }

    // The client closes the connection itself before it reports a failed login, not only when it is dropped.
    void failedLoginClosesBeforeReport()
    {
        ScriptedFtpServer server(replies({"220 ready", "331 pw", "530 Login incorrect."}));
        FtpClient client(QStringLiteral("127.0.0.1"), server.port(), kBounds);
        QVERIFY_THROWS_EXCEPTION(Error, client.connectAndLogin(kCredentials));
        // The client is still in scope, so the closed state is the work of connectAndLogin().
        QVERIFY(!client.isConnected());
        QVERIFY(server.finish().clientClosed);
    }

    // Sent as it is, the user name would end its line early and make the server read DELE as a
    // second command. The login is refused as a whole instead.
    void lineBreakInCredentialsIsNotSent()
    {
        // The script would let the client in, so a refusal can only come from the client.
        ScriptedFtpServer server(replies({"220 ready", "331 pw", "230 in"}));
        FtpClient client(QStringLiteral("127.0.0.1"), server.port(), kBounds);
        QVERIFY_THROWS_EXCEPTION(
            Error, client.connectAndLogin({QStringLiteral("dirdesk\r\nDELE chast_am.DB"), kPassword}));
        const ScriptedFtpServer::Result result = server.finish();
        // Not even the part of USER before the line break may go out, so the name is tested before
        // the first write.
        QCOMPARE(result.received, QByteArrayList {});
        QVERIFY(result.clientClosed);
    }
};

// Creates a QCoreApplication, which is enough here because no window is involved. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(StartupTableCheckTest)
#include "tst_startup_table_check.moc"
