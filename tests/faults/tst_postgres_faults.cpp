// What the operator sees when the database server fails, and that the desk works again once it is back: a
// server that is down or silent at the first search, one restarted or stopped between two searches, and a
// search cancelled by the server. The test runs a cluster of its own, so stopping it disturbs nobody.

#include "data/Directory.h"
#include "data/Error.h"
#include "data/RowQuery.h"
#include "search/DirectorySearch.h"
#include "tests/faults/WindowSearch.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

enum class Fault {
    DownAtStart, // nothing listens on the port at the first search
    SilentAtStart, // something accepts the connection and never answers
    RestartedBetween, // the server restarts between two searches
    StoppedBetween, // the server is down at the second search and back for the third
    CancelledByServer, // pg_cancel_backend while the search waits
    StatementTimeout, // the session's statement_timeout ends the waiting search
    FrozenInSearch, // the server's processes are stopped (SIGSTOP) under a search: connected, silent
    FrozenBetween, // the same between two searches, and thawed for the third
};

const QString kDatabase = u"dirdesk_faults"_s;

// A session of its own on the test's server, for the things an administrator does to the desk's session.
class AdminSession {
public:
    AdminSession(const PostgresServer& server, const QString& name) : m_name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
        db.setConnectOptions(server.conninfo(kDatabase));
        m_open = db.open();
        if (!m_open)
            m_error = db.lastError().text();
    }
    ~AdminSession()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    const QString& error() const { return m_error; }
    // The first value of the statement's first row, or nothing when it failed.
    std::optional<QString> value(const QString& statement)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(statement)) {
            m_error = q.lastError().text();
            return std::nullopt;
        }
        return q.next() ? q.value(0).toString() : QString();
    }

private:
    QString m_name;
    bool m_open = false;
    QString m_error;
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class PostgresFaultsTest : public QObject {
    Q_OBJECT

private:
    QString m_state;
    PostgresServer m_server;
    QTemporaryDir m_dir;

    bool server(const QString& action)
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(
            u"bash"_s, {qEnvironmentVariable("DIRDESK_SOURCE_DIR") + u"/tests/servers/postgres.sh"_s, action, m_state});
        const bool ok
            = script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
        if (!ok)
            qWarning("postgres.sh %s: %s", qPrintable(action), script.readAll().constData());
        return ok;
    }

    // The alias firms1 of the desk's INI file, pointed at the test's server.
    void configure(const QString& options = {}, int timeoutSeconds = AliasSettings().timeoutSeconds)
    {
        AliasSettings alias = postgresAlias(m_server, kDatabase);
        alias.options = options;
        alias.timeoutSeconds = timeoutSeconds;
        qputenv("DIRDESK_CONFIG", writeConfig(m_dir.path(), alias).toUtf8());
    }

    QString expand(QString text) const
    {
        return text.replace(u"%PORT%"_s, m_server.port)
            .replace(u"%DB%"_s, kDatabase)
            .replace(u"%CONFIG%"_s, QDir(m_dir.path()).filePath(u"dirdesk.conf"_s));
    }

    // Holds a lock that makes every search of chast_am wait, until released.
    struct TableLock {
        AdminSession session;
        QString pid;
        TableLock(const PostgresServer& server) : session(server, u"faults-lock"_s)
        {
            if (session.isOpen() && session.value(u"BEGIN"_s)
                && session.value(u"LOCK TABLE chast_am IN ACCESS EXCLUSIVE MODE"_s))
                pid = session.value(u"SELECT pg_backend_pid()"_s).value_or(QString());
        }
        void release() { session.value(u"ROLLBACK"_s); }
    };

    // Cancels the desk's search once it waits for the lock. Should it never be seen waiting, the lock's own
    // session is ended after a while instead, so the test fails rather than hangs.
    static void cancelWhenWaiting(PostgresServer server, QString lockPid, std::atomic<bool>* cancelled)
    {
        AdminSession admin(server, u"faults-cancel"_s);
        QElapsedTimer waited;
        waited.start();
        while (admin.isOpen() && waited.elapsed() < 20000) {
            const std::optional<QString> done
                = admin.value(u"SELECT count(pg_cancel_backend(pid)) FROM pg_stat_activity "
                              "WHERE application_name = 'dirdesk' AND wait_event_type = 'Lock'"_s);
            if (done && done->toInt() > 0) {
                *cancelled = true;
                return;
            }
            QThread::msleep(20);
        }
        admin.value(u"SELECT pg_terminate_backend(%1)"_s.arg(lockPid));
    }

    // Stops the server once the desk's search waits inside it for the lock; should it never be seen waiting, after
    // a while all the same, so the test fails rather than hangs.
    void freezeWhenWaiting()
    {
        {
            AdminSession admin(m_server, u"faults-freeze"_s);
            QElapsedTimer waited;
            waited.start();
            while (admin.isOpen() && waited.elapsed() < 20000) {
                const std::optional<QString> waiting
                    = admin.value(u"SELECT count(*) FROM pg_stat_activity "
                                  "WHERE application_name = 'dirdesk' AND wait_event_type = 'Lock'"_s);
                if (waiting && waiting->toInt() > 0)
                    break;
                QThread::msleep(20);
            }
        }
        server(u"freeze"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!stateDir().isEmpty(), "run through ctest");
        m_state = QDir(stateDir()).filePath(u"faults"_s);
        QVERIFY(server(u"start"_s));
        const std::optional<PostgresServer> server = postgresServer(m_state);
        QVERIFY(server);
        m_server = *server;
        createPostgresDatabase(m_server, kDatabase);
        DirectoryRows rows;
        rows.persons.push_back(Row {null(), QVariant(u"Иванов Иван"_s), QVariant(u"ул. Ленина"_s), QVariant(u"1"_s),
            null(), QVariant(u"2"_s), QVariant(u"123456"_s), QVariant(u"Лесной"_s)});
        rows.enterprises.push_back(
            Row {null(), QVariant(u"Завод"_s), null(), null(), null(), null(), QVariant(u"1"_s), null(), null()});
        writePostgresDirectory(m_server.conninfo(kDatabase), rows);
    }

    void cleanupTestCase()
    {
        if (!m_state.isEmpty())
            server(u"stop"_s);
    }

    void faults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message"); // what the operator reads; empty: the search works

        QTest::newRow("down at start")
            << Fault::DownAtStart
            << u"Не удалось подключиться к базе данных %DB% (псевдоним firms1, файл настроек %CONFIG%): connection to "
               "server at \"127.0.0.1\", port %PORT% failed: Connection refused\n\tIs the server running on that "
               "host and accepting TCP/IP connections?"_s;
        QTest::newRow("silent at start")
            << Fault::SilentAtStart
            << u"Не удалось подключиться к базе данных %DB% (псевдоним firms1, файл настроек %CONFIG%): connection to "
               "server at \"127.0.0.1\", port %PORT% failed: timeout expired"_s;
        QTest::newRow("restarted between two searches") << Fault::RestartedBetween << QString();
        QTest::newRow("stopped between two searches")
            << Fault::StoppedBetween
            << u"Не удалось подключиться к базе данных %DB% (псевдоним firms1, файл настроек %CONFIG%): connection to "
               "server at \"127.0.0.1\", port %PORT% failed: Connection refused\n\tIs the server running on that "
               "host and accepting TCP/IP connections?"_s;
        QTest::newRow("cancelled by the server")
            << Fault::CancelledByServer
            << u"Сервер базы данных прервал поиск (запрос отменён или превысил отведённое время); повторите поиск. "
               "Ответ сервера: ERROR:  canceling statement due to user request\n(57014) (QPSQL: Unable to prepare "
               "statement)"_s;
        QTest::newRow("statement timeout")
            << Fault::StatementTimeout
            << u"Сервер базы данных прервал поиск (запрос отменён или превысил отведённое время); повторите поиск. "
               "Ответ сервера: ERROR:  canceling statement due to statement timeout\n(57014) (QPSQL: Unable to "
               "prepare statement)"_s;
        const QString silent
            = u"Сервер базы данных 127.0.0.1 не ответил за 5 с; соединение прервано. Проверьте сервер и повторите поиск"_s;
        QTest::newRow("frozen under a search") << Fault::FrozenInSearch << silent;
        QTest::newRow("frozen between two searches") << Fault::FrozenBetween << silent;
    }

    void faults()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        // The timeout is long enough for the session's own first statements on a busy machine.
        const bool frozen = fault == Fault::FrozenInSearch || fault == Fault::FrozenBetween;
        configure(fault == Fault::StatementTimeout ? u"options='-c statement_timeout=3000'"_s : QString(),
            frozen ? 3 : AliasSettings().timeoutSeconds);
        Directory directory;
        QString seen;
        // A fault never hangs the desk: the failing search is timed (a silent server is given up after the
        // connect timeout of 5 s).
        qint64 took = 0;
        const auto failing = [&] {
            QElapsedTimer clock;
            clock.start();
            seen = windowSearch(directory);
            took = clock.elapsed();
        };

        switch (fault) {
        case Fault::DownAtStart:
            QVERIFY(server(u"halt"_s));
            failing();
            QVERIFY(server(u"resume"_s));
            break;
        case Fault::SilentAtStart: {
            QVERIFY(server(u"halt"_s));
            QTcpServer silent;
            QVERIFY(silent.listen(QHostAddress::LocalHost, quint16(m_server.port.toUInt())));
            failing();
            silent.close();
            QVERIFY(server(u"resume"_s));
            break;
        }
        case Fault::RestartedBetween:
        case Fault::StoppedBetween:
            QCOMPARE(windowSearch(directory), QString());
            QVERIFY(server(u"halt"_s));
            if (fault == Fault::RestartedBetween)
                QVERIFY(server(u"resume"_s));
            failing();
            if (fault == Fault::StoppedBetween)
                QVERIFY(server(u"resume"_s));
            break;
        case Fault::CancelledByServer:
        case Fault::StatementTimeout: {
            QCOMPARE(windowSearch(directory), QString());
            TableLock lock(m_server);
            QVERIFY2(!lock.pid.isEmpty(), qPrintable(lock.session.error()));
            std::atomic<bool> cancelled = false;
            std::thread canceller;
            if (fault == Fault::CancelledByServer)
                canceller = std::thread(cancelWhenWaiting, m_server, lock.pid, &cancelled);
            failing();
            if (canceller.joinable())
                canceller.join();
            lock.release();
            if (fault == Fault::CancelledByServer)
                QVERIFY(cancelled);
            break;
        }
        case Fault::FrozenBetween:
        case Fault::FrozenInSearch: {
            QCOMPARE(windowSearch(directory), QString());
            std::optional<TableLock> lock;
            if (fault == Fault::FrozenInSearch) {
                // The search is made to wait inside the server, then the server stops answering altogether.
                lock.emplace(m_server);
                QVERIFY2(!lock->pid.isEmpty(), qPrintable(lock->session.error()));
            }
            std::thread freezer([this, fault] {
                if (fault == Fault::FrozenInSearch)
                    freezeWhenWaiting();
                else
                    server(u"freeze"_s);
            });
            if (fault == Fault::FrozenBetween)
                freezer.join();
            failing();
            if (freezer.joinable())
                freezer.join();
            QVERIFY(server(u"thaw"_s));
            if (lock)
                lock->release();
            QVERIFY2(took < 5000 + 2000, qPrintable(QString::number(took)));
            break;
        }
        }

        QVERIFY2(seen == expand(message), qPrintable(u"seen: "_s + seen + u"\nwant: "_s + expand(message)));
        QVERIFY2(took < 20000, qPrintable(QString::number(took)));
        // Once the fault is gone, the next search on the same directory works.
        QString count;
        QCOMPARE(windowSearch(directory, &count), QString());
        QCOMPARE(count, u"1"_s);
    }
};

QTEST_GUILESS_MAIN(PostgresFaultsTest)
#include "tst_postgres_faults.moc"
