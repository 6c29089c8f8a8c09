#include "tools/dirdesk-data/SearchStructures.h"

#include "tools/dirdesk-data/PostgresSession.h"
#include "tools/dirdesk-data/Progress.h"
#include "tools/dirdesk-data/SqliteFile.h"

#include <QStringList>

namespace dirdesk::tooling {

namespace {

QStringList indexedColumns(DirectoryTable table)
{
    if (table == DirectoryTable::Persons)
        return {QStringLiteral("phone")};
    return {QStringLiteral("phone"), QStringLiteral("name")};
}

class EqualityIndexes : public SearchStructures {
public:
    void buildSqlite(SqliteFile& file, DirectoryTable table, Progress& progress) override
    {
        const QString name = tableName(table);
        const QStringList columns = indexedColumns(table);
        progress.begin(name + QStringLiteral(" indexes"), columns.size());
        qint64 done = 0;
        for (const QString& column : columns) {
            file.exec(QStringLiteral("CREATE INDEX %1_%2 ON %1 (%2)").arg(name, column).toUtf8().toStdString());
            progress.update(++done);
        }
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
    return std::make_shared<EqualityIndexes>();
}

std::shared_ptr<SearchStructures> noSearchStructures()
{
    return std::make_shared<NoStructures>();
}

} // namespace dirdesk::tooling
