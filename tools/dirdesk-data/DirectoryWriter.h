#pragma once
// Writes directory tables for the support tool: rows go into files (or tables) set aside, and only commit()
// puts them in the place of the old ones, so a failed load never leaves a half-written directory behind.

#include "data/RowSource.h"
#include "search/SearchQuery.h"

#include <QString>

#include <memory>

namespace dirdesk::tooling {

class DirectoryWriter {
public:
    virtual ~DirectoryWriter() = default;
    // Starts a table; its previous rows (if any) are replaced at commit.
    virtual void beginTable(DirectoryTable table) = 0;
    // One row, values in the order of directoryColumns(table); a null value is an absent field.
    virtual void addRow(const Row& row) = 0;
    virtual void endTable() = 0;
    // Makes every table written visible at once; until then the old directory stays as it was. Throws Error.
    virtual void commit() = 0;
};

// The table files chast_am.DB and firsttable_am.DB in dataDir (created when missing).
std::unique_ptr<DirectoryWriter> openSqliteWriter(const QString& dataDir);
// The tables chast_am and firsttable_am in the database that the libpq connection string names.
std::unique_ptr<DirectoryWriter> openPostgresWriter(const QString& conninfo);

} // namespace dirdesk::tooling
