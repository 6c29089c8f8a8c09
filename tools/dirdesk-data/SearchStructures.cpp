/*
 * Puts the building of a table's search structures behind one interface, with one implementation
 * that builds them and one that does nothing. The building one hands the work to the SQLite or
 * PostgreSQL builder and turns the step names it calls back with into progress bars and step
 * times. For SQLite, the stamp is a separate call, made after the build once the file is closed.
 */
#include "tools/dirdesk-data/SearchStructures.h"

#include "tools/dirdesk-data/PostgresSearchBuilder.h"
#include "tools/dirdesk-data/PostgresSession.h"
#include "tools/dirdesk-data/Progress.h"
#include "tools/dirdesk-data/SqliteFile.h"
#include "tools/dirdesk-data/SqliteSearchBuilder.h"
#include "tools/dirdesk-data/StepTimes.h"

#include "data/LowerCase.h"

#include <sqlite3.h>

#include <QStringList>

namespace dirdesk::tooling {

namespace {

// The search table, its indexes, the distinct values and the name index the desk's planner reads, in either
// engine.
class DeskSearchStructures : public SearchStructures {
public:
    explicit DeskSearchStructures(YoLetters yo) : m_yo(yo) { }

    void buildSqlite(SqliteFile& file, DirectoryTable table, Progress& progress) override
    {
        // Functions belong to a connection, not to the file, so this comes before the build;
        // SQLite's own lower() folds only ASCII.
        if (registerSqliteFunctions(file.handle()) != SQLITE_OK)
            file.fail(QStringLiteral("Не удалось подключить функцию lower() к файлу"));
        const QString name = tableName(table);
        bool open = false;
        StepTimes times;
        buildSqliteSearchStructures(file.handle(), table, m_yo, [&](const char* step) {
            // The builder reports only where a step starts, so each start closes the step before
            // it; open is false just for the first.
            if (open)
                progress.end();
            progress.begin(name + QLatin1Char(' ') + QString::fromLatin1(step), 0);
            open = true;
            times.begin(step);
        });
        // No further callback closes the last step, "catalogue".
        if (open)
            progress.end();
        progress.note(name + QStringLiteral(": ") + times.report());
    }

    // The stamp is derived from the file's change counter, so a later write to the file would
    // outdate it.
    void stampSqlite(const QString& path, DirectoryTable table) override { stampSqliteSearchStructures(path, table); }

    void buildPostgres(PostgresSession& session, DirectoryTable table, const PostgresLoadingTable& loading,
        Progress& progress) override
    {
        bool open = false;
        StepTimes times;
        buildPostgresSearchStructures(session, table, loading, m_yo, [&](const char* step) {
            if (open)
                progress.end();
            // Labelled with the final name, e.g. chast_am rather than chast_am_loading.
            progress.begin(loading.finalName + QLatin1Char(' ') + QString::fromLatin1(step), 0);
            open = true;
            times.begin(step);
        });
        if (open)
            progress.end();
        progress.note(loading.finalName + QStringLiteral(": ") + times.report());
    }

private:
    YoLetters m_yo;
};

class NoStructures : public SearchStructures {
public:
    void buildSqlite(SqliteFile&, DirectoryTable, Progress&) override { }
    void stampSqlite(const QString&, DirectoryTable) override { }
    void buildPostgres(PostgresSession&, DirectoryTable, const PostgresLoadingTable&, Progress&) override { }
};

} // namespace

std::shared_ptr<SearchStructures> defaultSearchStructures(YoLetters yo)
{
    return std::make_shared<DeskSearchStructures>(yo);
}

std::shared_ptr<SearchStructures> noSearchStructures()
{
    return std::make_shared<NoStructures>();
}

} // namespace dirdesk::tooling
