#pragma once
// Shared pieces of the tests: the servers the CTest fixtures started, throwaway directories on both engines,
// and INI files that point the alias at them.

#include "data/AliasConfig.h"
#include "data/RowQuery.h"
#include "data/RowSource.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace dirdesk::test {

// Where the server fixtures write their state (ports); empty outside CTest.
QString stateDir();

// The KEY=VALUE lines a server fixture leaves for the tests (postgres.env, ftp.env, xvfb.env, cluster.env), the
// values without the blanks around them; nothing when the file is not there, that is when the fixture did not
// run.
std::optional<QMap<QString, QString>> readFixtureFile(const QString& path);

struct PostgresServer {
    QString host;
    QString port;
    QString user;
    // libpq connection string for a database on this server
    QString conninfo(const QString& dbname) const;
};

// The throwaway server of the CTest fixture (or of another state directory); nothing when it did not run.
std::optional<PostgresServer> postgresServer(const QString& state = stateDir());

// Creates (or re-creates) an empty UTF-8 database under C.UTF-8; throws Error.
void createPostgresDatabase(const PostgresServer& server, const QString& dbname);

struct DirectoryRows {
    std::vector<Row> persons; // hidden name street house body flat phone settlement
    std::vector<Row> enterprises; // ... and comment
};

// Whether the written directory carries the support tool's search structures, and for which searches: those that
// keep ё and е apart, or those that take them as one letter.
enum class Structures { None, Built, BuiltYoSame };

// Writes the rows through the support tool's writers; by default as plain tables, as a user would make them.
void writeSqliteDirectory(const QString& dataDir, const DirectoryRows& rows, Structures structures = Structures::None);
void writePostgresDirectory(
    const QString& conninfo, const DirectoryRows& rows, Structures structures = Structures::None);

AliasSettings sqliteAlias(const QString& dataDir);
AliasSettings postgresAlias(const PostgresServer& server, const QString& dbname);

// Writes an INI file with the alias firms1 into dir and returns its path.
QString writeConfig(const QString& dir, const AliasSettings& alias);

// Every row of an open query, read to its end.
std::vector<Row> allRows(RowQuery& query);

// A null value, for rows written in tests.
inline QVariant null()
{
    return QVariant();
}

} // namespace dirdesk::test
