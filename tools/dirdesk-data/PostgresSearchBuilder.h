#pragma once
// Builds the search structures of one table in PostgreSQL, inside the load's transaction and beside the table
// set aside for it: the search table in result order, its indexes, the distinct values with their counts, the
// name index, the catalogue row and the trigger that marks them stale when the table is changed by hand.
// The tables are named after the loading table (chast_am_loading_search ...) and take their final names
// (chast_am_search ...) when the load is committed.

#include "search/SearchQuery.h"
#include "tools/dirdesk-data/SqliteSearchBuilder.h"

namespace dirdesk::tooling {

class PostgresSession;
struct PostgresLoadingTable;

// Throws Error. yo as for SQLite.
void buildPostgresSearchStructures(PostgresSession& session, DirectoryTable table, const PostgresLoadingTable& loading,
    YoLetters yo = YoLetters::Apart, const BuildProgress& progress = {});

// The side tables of a loading table, by the suffix they share with their final names.
QStringList postgresSideTableSuffixes();

} // namespace dirdesk::tooling
