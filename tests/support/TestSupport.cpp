/*
 * Gives the tests throwaway directories on SQLite and PostgreSQL, the alias settings that open
 * them, and INI files holding those settings. A key file left in the state directory becomes a
 * PostgresServer, whose conninfo() serves both the creation of a database and the writer that
 * fills it. Both engines are filled through one row-writing function, so they receive the same
 * rows in the same order. A server that did not run shows as an empty optional, while a failure to
 * create a database or a config file is thrown as Error.
 */
#include "tests/support/TestSupport.h"

#include "data/Error.h"
#include "tools/dirdesk-data/DirectoryWriter.h"
#include "tools/dirdesk-data/SearchStructures.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace dirdesk::test {

QString stateDir()
{
    return qEnvironmentVariable("DIRDESK_TEST_STATE");
}

QString PostgresServer::conninfo(const QString& dbname) const
{
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(host, port, user, dbname);
}

std::optional<QMap<QString, QString>> readFixtureFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QMap<QString, QString> values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Only the first = separates, so A=b=c gives the value b=c. A line without = (indexOf
        // gives -1) or with nothing before it (0) is passed over, and a repeated key keeps its
        // last value.
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return values;
}

std::optional<PostgresServer> postgresServer(const QString& state)
{
    if (state.isEmpty())
        return std::nullopt;
    const std::optional<QMap<QString, QString>> env = readFixtureFile(QDir(state).filePath(u"postgres.env"_s));
    if (!env)
        return std::nullopt;
    return PostgresServer {
        .host = env->value(u"PGHOST"_s), .port = env->value(u"PGPORT"_s), .user = env->value(u"PGUSER"_s)};
}

void createPostgresDatabase(const PostgresServer& server, const QString& dbname)
{
    const QString connection = QStringLiteral("dirdesk-test-admin");
    {
        // The block ends the life of db and q before removeDatabase() below, which must not run
        // while the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        // The session goes to the postgres database, because PostgreSQL cannot drop the database a
        // session is connected to.
        db.setConnectOptions(server.conninfo(QStringLiteral("postgres")));
        if (!db.open())
            throw Error(QStringLiteral("test server: ") + db.lastError().text());
        QSqlQuery q(db);
        // FORCE ends sessions still open on the old database, which would otherwise block the
        // drop. The result is not looked at here: a database that survived makes the CREATE below
        // fail on its name.
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(dbname));
        // A new database may differ from its template in encoding and locale only when that
        // template is template0.
        if (!q.exec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8' "
                                   "LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'")
                        .arg(dbname)))
            throw Error(QStringLiteral("test server: ") + q.lastError().text());
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

namespace {

// Persons come first, then enterprises, and the single commit() follows once both tables are
// ended. An empty vector still begins and ends its table.
void writeRows(tooling::DirectoryWriter& writer, const DirectoryRows& rows)
{
    writer.beginTable(DirectoryTable::Persons);
    for (const Row& row : rows.persons)
        writer.addRow(row);
    writer.endTable();
    writer.beginTable(DirectoryTable::Enterprises);
    for (const Row& row : rows.enterprises)
        writer.addRow(row);
    writer.endTable();
    writer.commit();
}

} // namespace

tooling::WriterOptions options(Structures structures)
{
    tooling::WriterOptions options;
    // The rows in the order they are given: the structures must not rely on the table being in result order.
    options.rowsInResultOrder = false;
    // None is settled first, so the inner choice sees Built, which gives YoLetters::Apart, or
    // BuiltYoSame, which gives YoLetters::Same.
    options.structures = structures == Structures::None
        ? tooling::noSearchStructures()
        : tooling::defaultSearchStructures(structures == Structures::Built ? YoLetters::Apart : YoLetters::Same);
    return options;
}

void writeSqliteDirectory(const QString& dataDir, const DirectoryRows& rows, Structures structures)
{
    writeRows(*tooling::openSqliteWriter(dataDir, options(structures)), rows);
}

void writePostgresDirectory(const QString& conninfo, const DirectoryRows& rows, Structures structures)
{
    writeRows(*tooling::openPostgresWriter(conninfo, options(structures)), rows);
}

AliasSettings sqliteAlias(const QString& dataDir)
{
    AliasSettings alias;
    alias.alias = defaultAlias();
    alias.configFile = QStringLiteral("(test)");
    alias.driver = AliasSettings::Driver::Sqlite;
    alias.path = dataDir;
    return alias;
}

AliasSettings postgresAlias(const PostgresServer& server, const QString& dbname)
{
    AliasSettings alias;
    alias.alias = defaultAlias();
    alias.configFile = QStringLiteral("(test)");
    alias.driver = AliasSettings::Driver::Postgres;
    alias.host = server.host;
    alias.port = server.port;
    alias.user = server.user;
    alias.dbname = dbname;
    return alias;
}

// An earlier dirdesk.conf in dir is replaced, including lines a test appended to it. The directory
// must exist already, as opening a file creates none.
QString writeConfig(const QString& dir, const AliasSettings& alias)
{
    const QString path = QDir(dir).filePath(QStringLiteral("dirdesk.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("cannot write ") + path);
    QString text = QStringLiteral("[%1]\n").arg(alias.alias);
    if (alias.driver == AliasSettings::Driver::Sqlite) {
        text += QStringLiteral("driver=sqlite\npath=%1\n").arg(alias.path);
    } else {
        text += QStringLiteral("driver=postgres\nhost=%1\nport=%2\ndbname=%3\nuser=%4\n")
                    .arg(alias.host, alias.port, alias.dbname, alias.user);
        if (!alias.options.isEmpty())
            text += QStringLiteral("options=%1\n").arg(alias.options);
        // The timeout is written only when it differs from that of a fresh AliasSettings.
        if (alias.timeoutSeconds != AliasSettings().timeoutSeconds)
            text += QStringLiteral("timeout=%1\n").arg(alias.timeoutSeconds);
    }
    // The QFile destructor flushes and closes the file on return, so the caller can read or append
    // to the path at once.
    file.write(text.toUtf8());
    return path;
}

std::vector<Row> allRows(RowQuery& query)
{
    // The count read below covers the rows fetched so far, so fetching has to finish first.
    while (query.canFetchMore())
        query.fetchMore();
    std::vector<Row> rows;
    for (qsizetype i = 0; i < query.fetchedRowCount(); ++i)
        rows.push_back(query.row(i));
    return rows;
}

} // namespace dirdesk::test
