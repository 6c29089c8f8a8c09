#pragma once
// Builds the search structures of one table inside its SQLite table file, after the rows are written: the
// search table in result order, its indexes, the distinct values with their counts, the trigram index of the
// names, and the triggers that mark the structures stale when someone changes the table by hand.

#include "search/SearchQuery.h"

#include <QString>

#include <functional>

struct sqlite3;

namespace dirdesk::tooling {

// step: a short name of what is being built, for a progress display.
using BuildProgress = std::function<void(const char* step)>;

// Throws Error. The connection must be writable and have the desk's lower() registered. yo: how the searches the
// structures serve compare ё and е; the columns are folded for them and the catalogue says so.
void buildSqliteSearchStructures(
    sqlite3* db, DirectoryTable table, YoLetters yo = YoLetters::Apart, const BuildProgress& progress = {});

// Stamps the structures of a finished table file (closed, in rollback-journal mode) with the content they were
// built from; structures without their stamp are not used. Throws Error.
void stampSqliteSearchStructures(const QString& path, DirectoryTable table);

} // namespace dirdesk::tooling
