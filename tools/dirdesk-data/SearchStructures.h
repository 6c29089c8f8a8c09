#pragma once
// What the support tool builds beside a table's rows so that the desk's searches find their rows fast
// (indexes, search tables). It is built inside the set-aside file or transaction of the load, so the rows and
// their structures take the place of the old ones together, or not at all.

#include "search/SearchQuery.h"

#include <QString>

#include <memory>

namespace dirdesk::tooling {

class PostgresSession;
class Progress;
class SqliteFile;

// A table being loaded into PostgreSQL under its set-aside name.
struct PostgresLoadingTable {
    QString schema; // unquoted
    QString name; // unquoted, e.g. chast_am_loading
    QString qualifiedName; // quoted schema.name for statement text
    QString finalName; // unquoted, e.g. chast_am
};

class SearchStructures {
public:
    virtual ~SearchStructures() = default;

    // Every row of the table is in file, under tableName(table). Throws Error.
    virtual void buildSqlite(SqliteFile& file, DirectoryTable table, Progress& progress) = 0;
    // Once the table file is finished and closed: marks the structures as built from the content it holds.
    virtual void stampSqlite(const QString& path, DirectoryTable table) = 0;

    // Every row is in the loading table, inside the load's open transaction. Indexes named with the loading
    // table's name as prefix are renamed to the final name when the table takes the old one's place. Throws
    // Error.
    virtual void buildPostgres(
        PostgresSession& session, DirectoryTable table, const PostgresLoadingTable& loading, Progress& progress)
        = 0;
};

// The desk's search structures (search table, indexes, values, name index, rank columns, first words), for
// searches that compare ё and е as yo says (the desk's [search] yo=).
std::shared_ptr<SearchStructures> defaultSearchStructures(YoLetters yo = YoLetters::Apart);

// Rows only: plain table files, as a user would make them by hand.
std::shared_ptr<SearchStructures> noSearchStructures();

} // namespace dirdesk::tooling
