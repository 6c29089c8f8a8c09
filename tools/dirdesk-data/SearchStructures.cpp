#include "tools/dirdesk-data/SearchStructures.h"

#include "tools/dirdesk-data/PostgresSession.h"
#include "tools/dirdesk-data/Progress.h"
#include "tools/dirdesk-data/SqliteFile.h"
#include "tools/dirdesk-data/SqliteSearchBuilder.h"

#include "data/LowerCase.h"

#include <sqlite3.h>

#include <QStringList>

namespace dirdesk::tooling {

namespace {

QStringList indexedColumns(DirectoryTable table)
{
    if (table == DirectoryTable::Persons)
        return {QStringLiteral("phone")};
    return {QStringLiteral("phone"), QStringLiteral("name")};
}

// SQLite: the search table, its indexes, distinct values, trigrams and name pieces the desk's planner reads.
// PostgreSQL: indexes for the equality lookups.
class DeskSearchStructures : public SearchStructures {
public:
    void buildSqlite(SqliteFile& file, DirectoryTable table, Progress& progress) override
    {
        if (registerSqliteFunctions(file.handle()) != SQLITE_OK)
            file.fail(QStringLiteral("Не удалось подключить функцию lower() к файлу"));
        const QString name = tableName(table);
        bool open = false;
        buildSqliteSearchStructures(file.handle(), table, [&](const char* step) {
            if (open)
                progress.end();
            progress.begin(name + QLatin1Char(' ') + QString::fromLatin1(step), 0);
            open = true;
        });
        if (open)
            progress.end();
    }

    void buildPostgres(PostgresSession& session, DirectoryTable table, const PostgresLoadingTable& loading,
                       Progress& progress) override
    {
        const QStringList columns = indexedColumns(table);
        progress.begin(loading.finalName + QStringLiteral(" indexes"), columns.size());
        qint64 done = 0;
        for (const QString& column : columns) {
            // The desk compares by code point (COLLATE "C"); equality is the same under any collation.
            session.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                             .arg(session.identifier(loading.name + QLatin1Char('_') + column),
                                  loading.qualifiedName, column));
            progress.update(++done);
        }
        progress.end();
    }
};

class NoStructures : public SearchStructures {
public:
    void buildSqlite(SqliteFile&, DirectoryTable, Progress&) override {}
    void buildPostgres(PostgresSession&, DirectoryTable, const PostgresLoadingTable&, Progress&) override {}
};

} // namespace

std::shared_ptr<SearchStructures> defaultSearchStructures()
{
    return std::make_shared<DeskSearchStructures>();
}

std::shared_ptr<SearchStructures> noSearchStructures()
{
    return std::make_shared<NoStructures>();
}

} // namespace dirdesk::tooling
