// Many desks on a primary with two hot standbys (the fixture's scripts/pg-cluster.sh): a desk whose standby is
// killed, stopped or silenced, between two searches or within one, gets its rows from the other standby within
// the connect timeout, without a message, and never from the primary; a refresh loaded on the primary under desks
// searching the standbys gives every desk one generation of the directory and no error.

#include "data/Directory.h"
#include "data/Error.h"
#include "data/IniFile.h"
#include "data/RowQuery.h"
#include "search/DirectorySearch.h"
#include "tests/faults/WindowSearch.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <map>
#include <memory>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

enum class When {
    Between, // between two searches
    BeforeCount, // within a search: after its rows, before its count
    Scrolling, // while the next rows of a result are read
};

enum class Fault {
    Killed, // SIGKILL of the server and its processes: connections reset
    Stopped, // a fast shutdown: the server ends its sessions
    Frozen, // SIGSTOP: connections stay open and nothing answers
};

const QString kDatabase = u"dirdesk_cluster"_s;
const int kConnectTimeout = 2;
// Two generations of the directory, told apart by their settlement and their size.
const std::map<QString, int> kGenerations {{u"Альфа"_s, 700}, {u"Бета"_s, 900}};

struct Cluster {
    QString dir;
    QString primary;
    QString standby1;
    QString standby2;
};

std::optional<Cluster> readCluster()
{
    const std::optional<QMap<QString, QString>> env
        = readFixtureFile(QDir(qEnvironmentVariable("DIRDESK_CLUSTER_STATE")).filePath(u"cluster.env"_s));
    if (!env)
        return std::nullopt;
    return Cluster {.dir = env->value(u"DIR"_s),
        .primary = env->value(u"PRIMARY_PORT"_s),
        .standby1 = env->value(u"STANDBY1_PORT"_s),
        .standby2 = env->value(u"STANDBY2_PORT"_s)};
}

bool clusterScript(const QString& action, const QString& member)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(u"bash"_s, {qEnvironmentVariable("DIRDESK_SOURCE_DIR") + u"/scripts/pg-cluster.sh"_s, action, member});
    const bool ok
        = script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    if (!ok)
        qWarning("pg-cluster.sh %s %s: %s", qPrintable(action), qPrintable(member), script.readAll().constData());
    return ok;
}

// The first value of a statement on one server, or nothing when the server did not answer.
std::optional<QString> ask(const QString& port, const QString& statement, const QString& dbname = u"postgres"_s)
{
    const QString name = u"cluster-admin"_s;
    std::optional<QString> value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        db.setConnectOptions(u"host=127.0.0.1 port=%1 user=postgres dbname=%2 connect_timeout=2"_s.arg(port, dbname));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(statement))
                value = query.next() ? query.value(0).toString() : QString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

int deskSessions(const QString& port)
{
    return ask(port, u"SELECT count(*) FROM pg_stat_activity WHERE application_name = 'dirdesk'"_s)
        .value_or(u"-1"_s)
        .toInt();
}

// Polls until the condition holds, for at most the given time.
template <class Condition> bool waitFor(Condition condition, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

QByteArray personsCsv(const QString& settlement, int rows)
{
    QByteArray csv = "hidden,name,street,house,body,flat,phone,settlement\n";
    for (int i = 0; i < rows; ++i) {
        csv += ",Иванов " + QByteArray::number(i) + ",ул. Мира," + QByteArray::number(i % 50 + 1) + ",,,"
            + QByteArray::number(100000 + i) + "," + settlement.toUtf8() + "\n";
    }
    return csv;
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(When)

class PostgresClusterTest : public QObject {
    Q_OBJECT

private:
    Cluster m_cluster;
    QTemporaryDir m_dir;
    QString m_deskConfig;

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // Every server of the cluster, the standbys first: libpq picks the primary for a writer.
    QString allHosts() const
    {
        return u"host=127.0.0.1,127.0.0.1,127.0.0.1 port=%1,%2,%3 user=postgres dbname=%4"_s.arg(
            m_cluster.standby1, m_cluster.standby2, m_cluster.primary, kDatabase);
    }

    QString writePersons(const QString& settlement) const
    {
        const QString csv = path(u"persons-%1.csv"_s.arg(settlement));
        QFile file(csv);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(personsCsv(settlement, kGenerations.at(settlement)));
        return csv;
    }

    // Loads a generation on the primary the way an administrator does, and waits until both standbys show it.
    void load(const QString& settlement, bool wait = true)
    {
        const QString csv = writePersons(settlement);
        const ToolRun run = runTool({u"import"_s, u"--pg"_s, allHosts() + u" target_session_attrs=read-write"_s,
            u"--persons"_s, csv, u"--enterprises"_s, path(u"enterprises.csv"_s)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        if (wait) {
            for (const QString& port : {m_cluster.standby1, m_cluster.standby2}) {
                QVERIFY(waitFor(
                    [&] { return ask(port, u"SELECT min(settlement) FROM chast_am"_s, kDatabase) == settlement; }));
            }
        }
    }

    // Whether a desk ever connected to the primary, by the primary's log of connections.
    bool primarySawDesk() const
    {
        QFile log(QDir(m_cluster.dir).filePath(u"primary.log"_s));
        if (!log.open(QIODevice::ReadOnly))
            return true;
        static const QRegularExpression desk(
            u"connection authorized: .*application_name=dirdesk$"_s, QRegularExpression::MultilineOption);
        return QString::fromUtf8(log.readAll()).contains(desk);
    }

    bool bothStreaming() const
    {
        return ask(m_cluster.primary, u"SELECT count(*) FROM pg_stat_replication WHERE state = 'streaming'"_s)
            == u"2"_s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const std::optional<Cluster> cluster = readCluster();
        QVERIFY2(cluster, "run through ctest: the cluster fixture writes cluster.env");
        m_cluster = *cluster;
        createPostgresDatabase(PostgresServer {u"127.0.0.1"_s, m_cluster.primary, u"postgres"_s}, kDatabase);
        // libpq gives up on a list when a server refuses the database, which a standby does until it has it.
        for (const QString& port : {m_cluster.standby1, m_cluster.standby2})
            QVERIFY(waitFor([&] { return ask(port, u"SELECT 1"_s, kDatabase).has_value(); }));
        QFile enterprises(path(u"enterprises.csv"_s));
        QVERIFY(enterprises.open(QIODevice::WriteOnly));
        enterprises.write("hidden,name,street,house,body,flat,phone,settlement,comment\n,Завод,,,,,1,,\n");
        enterprises.close();
        load(u"Альфа"_s);

        // The desk's INI as the README shows it.
        m_deskConfig = path(u"dirdesk.conf"_s);
        QFile config(m_deskConfig);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(u"[firms1]\ndriver=postgres\nhost=127.0.0.1,127.0.0.1,127.0.0.1\nport=%1,%2,%3\ndbname=%4\n"
                     "user=postgres\ntimeout=3\noptions=target_session_attrs=prefer-standby connect_timeout=%5\n"_s
                         .arg(m_cluster.standby1, m_cluster.standby2, m_cluster.primary, kDatabase)
                         .arg(kConnectTimeout)
                         .toUtf8());
        config.close();
        qputenv("DIRDESK_CONFIG", m_deskConfig.toUtf8());
    }

    // A case that failed half-way leaves no standby down for the next one.
    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        for (const QString& member : {u"standby1"_s, u"standby2"_s}) {
            clusterScript(u"thaw"_s, member);
            clusterScript(u"start"_s, member);
        }
        waitFor([&] { return bothStreaming(); });
    }

    void failover_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<When>("when");
        // The desk starts on the second standby of its list (the first was down at its first search and is back):
        // the retry must try the first standby before the primary.
        QTest::addColumn<bool>("onSecond");

        QTest::newRow("killed between two searches") << Fault::Killed << When::Between << false;
        QTest::newRow("killed within a search") << Fault::Killed << When::BeforeCount << false;
        QTest::newRow("killed under a scrolled result") << Fault::Killed << When::Scrolling << false;
        QTest::newRow("stopped between two searches") << Fault::Stopped << When::Between << false;
        QTest::newRow("frozen between two searches") << Fault::Frozen << When::Between << false;
        QTest::newRow("frozen within a search") << Fault::Frozen << When::BeforeCount << false;
        QTest::newRow("frozen under a scrolled result") << Fault::Frozen << When::Scrolling << false;
        QTest::newRow("second standby killed") << Fault::Killed << When::Between << true;
        QTest::newRow("second standby frozen within a search") << Fault::Frozen << When::BeforeCount << true;
    }

    void failover()
    {
        QFETCH(Fault, fault);
        QFETCH(When, when);
        QFETCH(bool, onSecond);
        // No desk session of an earlier case is left, so the one seen is this desk's.
        QVERIFY(waitFor([&] { return deskSessions(m_cluster.standby1) + deskSessions(m_cluster.standby2) == 0; }));

        Directory directory;
        QString count;
        if (onSecond)
            QVERIFY(clusterScript(u"stop"_s, u"standby1"_s));
        QCOMPARE(windowSearch(directory, &count), QString());
        QCOMPARE(count, QString::number(kGenerations.at(u"Альфа"_s)));
        if (onSecond) {
            QVERIFY(clusterScript(u"start"_s, u"standby1"_s));
            QVERIFY(waitFor([&] { return bothStreaming(); }));
            QCOMPARE(deskSessions(m_cluster.standby2), 1);
        }
        const bool onFirst = deskSessions(m_cluster.standby1) == 1;
        QVERIFY(onFirst || deskSessions(m_cluster.standby2) == 1);
        const QString used = onFirst ? u"standby1"_s : u"standby2"_s;
        const QString other = onFirst ? m_cluster.standby2 : m_cluster.standby1;

        const auto breakServer = [&] {
            const QString action = fault == Fault::Killed ? u"kill"_s
                : fault == Fault::Stopped                 ? u"stop"_s
                                                          : u"freeze"_s;
            QVERIFY(clusterScript(action, used));
        };
        QElapsedTimer clock;
        QString seen;
        if (when == When::Between) {
            breakServer();
            clock.start();
            seen = windowSearch(directory, &count);
        } else {
            seen = windowSearch(directory, &count, [&](RowQuery& rows) {
                breakServer();
                clock.start();
                if (when == When::Scrolling)
                    rows.fetchMore();
            });
        }
        const qint64 took = clock.elapsed();
        qInfo("%s: the search after the fault took %lld ms", QTest::currentDataTag(), took);
        const bool repaired = clusterScript(fault == Fault::Frozen ? u"thaw"_s : u"start"_s, used);

        QVERIFY2(seen.isEmpty(), qPrintable(seen));
        QCOMPARE(count, QString::number(kGenerations.at(u"Альфа"_s)));
        // A silent server is given up after the connect timeout at the start of a search, after the search's
        // bound (timeout=3, and 2 s more) under its rows; a server that is gone is noticed at once.
        const int bound = fault != Fault::Frozen ? 0 : when == When::Scrolling ? 5000 : kConnectTimeout * 1000;
        QVERIFY2(took < bound + 2500, qPrintable(QString::number(took)));
        QCOMPARE(deskSessions(other), 1);
        QVERIFY(!primarySawDesk());
        QVERIFY(repaired);
        QVERIFY(waitFor([&] { return bothStreaming(); }));
    }

    // Only when no server of the list answers does the operator read a message, and the next search, once one
    // is back, works.
    void noServerAnswers()
    {
        const QString standbysOnly = path(u"standbys.conf"_s);
        QFile config(standbysOnly);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(u"[firms1]\ndriver=postgres\nhost=127.0.0.1,127.0.0.1\nport=%1,%2\ndbname=%3\nuser=postgres\n"
                     "timeout=3\noptions=target_session_attrs=prefer-standby connect_timeout=%4\n"_s
                         .arg(m_cluster.standby1, m_cluster.standby2, kDatabase)
                         .arg(kConnectTimeout)
                         .toUtf8());
        config.close();
        Directory directory(aliasFromIni(IniFile::load(standbysOnly), u"firms1"_s, standbysOnly));
        QString count;
        QCOMPARE(windowSearch(directory, &count), QString());
        QVERIFY(clusterScript(u"freeze"_s, u"standby1"_s));
        QVERIFY(clusterScript(u"freeze"_s, u"standby2"_s));
        QElapsedTimer clock;
        clock.start();
        const QString seen = windowSearch(directory, &count);
        const qint64 took = clock.elapsed();
        qInfo("no server answered after %lld ms", took);
        const bool thawed = clusterScript(u"thaw"_s, u"standby1"_s) && clusterScript(u"thaw"_s, u"standby2"_s);
        QVERIFY2(seen.startsWith(u"Не удалось подключиться к базе данных %1"_s.arg(kDatabase)), qPrintable(seen));
        // The first statement's connect timeout, then each server once more with prefer-standby's second round.
        QVERIFY2(took < 5 * kConnectTimeout * 1000 + 2500, qPrintable(QString::number(took)));
        QVERIFY(thawed);
        QCOMPARE(windowSearch(directory, &count), QString());
        QCOMPARE(count, QString::number(kGenerations.at(u"Альфа"_s)));
    }

    // The support tool's search, a process of its own, passes a silent first standby within the connect timeout.
    void toolPassesASilentStandby()
    {
        QVERIFY(clusterScript(u"freeze"_s, u"standby1"_s));
        QElapsedTimer clock;
        clock.start();
        const ToolRun run = runTool({u"search"_s, u"--config"_s, m_deskConfig, u"--window"_s, u"persons"_s,
            u"--edition"_s, u"a"_s, u"--name"_s, u"иванов"_s, u"--limit"_s, u"1"_s});
        const qint64 took = clock.elapsed();
        QVERIFY(clusterScript(u"thaw"_s, u"standby1"_s));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.endsWith(u"COUNT OF phone\t%1\n"_s.arg(kGenerations.at(u"Альфа"_s))), qPrintable(run.out));
        QVERIFY2(took < kConnectTimeout * 1000 + 2500, qPrintable(QString::number(took)));
        QVERIFY(!primarySawDesk());
    }

    // A statement that reads a standby's tables while a refresh replaces them on the primary ends normally: the
    // standby holds back the replay rather than cancel it (max_standby_streaming_delay above a desk's timeout).
    // The statement stands in for a desk's longest one.
    void replayWaitsForAReader()
    {
        QString failure = u"(not run)"_s;
        std::thread reader([&] {
            const QString name = u"cluster-reader"_s;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
                db.setConnectOptions(u"host=127.0.0.1 port=%1 user=postgres dbname=%2 application_name=reader"_s.arg(
                    m_cluster.standby1, kDatabase));
                if (!db.open()) {
                    failure = db.lastError().text();
                } else {
                    QSqlQuery query(db);
                    failure = query.exec(u"SELECT pg_sleep(4), count(*) FROM chast_am"_s) ? QString()
                                                                                          : query.lastError().text();
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        const bool reading = waitFor([&] {
            return ask(m_cluster.standby1,
                       u"SELECT count(*) FROM pg_stat_activity WHERE application_name = 'reader' AND state = 'active'"_s)
                == u"1"_s;
        });
        const QString next = ask(m_cluster.standby1, u"SELECT min(settlement) FROM chast_am"_s, kDatabase) == u"Альфа"_s
            ? u"Бета"_s
            : u"Альфа"_s;
        if (reading)
            load(next, false);
        reader.join();
        QVERIFY(reading);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The refresh arrives once the reader is done.
        QVERIFY(waitFor(
            [&] { return ask(m_cluster.standby1, u"SELECT min(settlement) FROM chast_am"_s, kDatabase) == next; }));
    }

    // Desks search the standbys through the support tool while the directory is loaded again and again on the
    // primary: every result is one generation (its rows and its count), and no desk sees an error.
    void refreshUnderSearches()
    {
        constexpr int kDesks = 4;
        for (const auto& [settlement, rows] : kGenerations)
            writePersons(settlement);
        const QStringList searchArgs {u"search"_s, u"--config"_s, m_deskConfig, u"--window"_s, u"persons"_s,
            u"--edition"_s, u"a"_s, u"--name"_s, u"иванов"_s, u"--limit"_s, u"300"_s};
        std::vector<std::unique_ptr<QProcess>> desks;
        const auto startDesk = [&](QProcess& desk) { desk.start(QStringLiteral(DIRDESK_DATA_EXE), searchArgs); };
        for (int i = 0; i < kDesks; ++i) {
            desks.push_back(std::make_unique<QProcess>());
            startDesk(*desks.back());
        }
        std::map<QString, int> seenGenerations;
        QStringList failures;
        int searches = 0;
        const auto collect = [&](QProcess& desk) {
            ++searches;
            const QString out = QString::fromUtf8(desk.readAllStandardOutput());
            if (desk.exitStatus() != QProcess::NormalExit || desk.exitCode() != 0) {
                failures << u"error: "_s + QString::fromUtf8(desk.readAllStandardError());
                return;
            }
            QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
            const QString countLine = lines.isEmpty() ? QString() : lines.takeLast();
            if (!lines.isEmpty())
                lines.removeFirst(); // the header
            QSet<QString> settlements;
            for (const QString& line : lines)
                settlements << line.section(u'\t', 7, 7);
            const QString settlement = settlements.size() == 1 ? *settlements.begin() : QString();
            const auto generation = kGenerations.find(settlement);
            if (generation == kGenerations.end() || lines.size() != 300
                || countLine != u"COUNT OF phone\t%1"_s.arg(generation->second)) {
                failures << u"mixed: %1 rows of %2, %3"_s.arg(lines.size())
                                .arg(QStringList(settlements.values()).join(u','))
                                .arg(countLine);
                return;
            }
            ++seenGenerations[settlement];
        };

        // The loads run beside the desks, each while the desks keep searching.
        const QStringList order {u"Бета"_s, u"Альфа"_s, u"Бета"_s, u"Альфа"_s};
        for (const QString& settlement : order) {
            QProcess loader;
            const QString csv = path(u"persons-%1.csv"_s.arg(settlement));
            loader.start(QStringLiteral(DIRDESK_DATA_EXE),
                {u"import"_s, u"--pg"_s, allHosts() + u" target_session_attrs=read-write"_s, u"--persons"_s, csv});
            QElapsedTimer clock;
            clock.start();
            while (loader.state() != QProcess::NotRunning || clock.elapsed() < 1500) {
                loader.waitForFinished(20);
                for (auto& desk : desks) {
                    if (desk->state() == QProcess::NotRunning || desk->waitForFinished(10)) {
                        collect(*desk);
                        startDesk(*desk);
                    }
                }
            }
            QVERIFY2(loader.exitCode() == 0, loader.readAllStandardError().constData());
        }
        for (auto& desk : desks) {
            QVERIFY(desk->waitForFinished(30000));
            collect(*desk);
        }
        qInfo(
            "%d searches: %d of Альфа, %d of Бета", searches, seenGenerations[u"Альфа"_s], seenGenerations[u"Бета"_s]);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QVERIFY(seenGenerations[u"Альфа"_s] > 0 && seenGenerations[u"Бета"_s] > 0);
        QVERIFY(!primarySawDesk());
    }
};

QTEST_GUILESS_MAIN(PostgresClusterTest)
#include "tst_postgres_cluster.moc"
