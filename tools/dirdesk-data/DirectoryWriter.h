#pragma once
// Writes directory tables for the support tool: rows go into files (or tables) set aside, and only commit()
// puts them in the place of the old ones, so a failed load never leaves a half-written directory behind.

#include "data/RowSource.h"
#include "search/SearchQuery.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace dirdesk::tooling {

class Progress;
class SearchStructures;

// One value of a row as UTF-8 bytes; no value is an absent (null) field, an empty view the empty text.
using Field = std::optional<std::string_view>;

class DirectoryWriter {
public:
    virtual ~DirectoryWriter() = default;
    // Starts a table; its previous rows (if any) are replaced at commit. Tables not begun stay as they are.
    virtual void beginTable(DirectoryTable table) = 0;
    // One row, values in the order of directoryColumns(table), valid UTF-8 without NUL characters.
    virtual void addFields(std::span<const Field> fields) = 0;
    // Ends the table's rows and builds its search structures beside them.
    virtual void endTable() = 0;
    // Makes every table written visible at once; until then the old directory stays as it was. Throws Error.
    virtual void commit() = 0;

    // The same as addFields, for rows held as variants (tests); a null variant is an absent field.
    void addRow(const Row& row);
};

struct WriterOptions {
    // What is built beside each table's rows; none given means defaultSearchStructures().
    std::shared_ptr<SearchStructures> structures;
    // Where the steps that take long are shown; none shows nothing.
    Progress* progress = nullptr;
    // SQLite: the rows stored in the order of the search result, so that a result read to its end reads the
    // table from its start to its end instead of a page here and a page there. Off: in the order they came, as
    // a file made by other means holds them.
    bool rowsInResultOrder = true;
};

// The table files chast_am.DB and firsttable_am.DB in dataDir (created when missing).
std::unique_ptr<DirectoryWriter> openSqliteWriter(const QString& dataDir, const WriterOptions& options = {});
// The tables chast_am and firsttable_am in the current schema of the database that the libpq connection
// string names.
std::unique_ptr<DirectoryWriter> openPostgresWriter(const QString& conninfo, const WriterOptions& options = {});

} // namespace dirdesk::tooling
