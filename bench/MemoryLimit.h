#pragma once
// The in-memory limit the benchmark prints beside every figure: the same search as one pass over the lowered
// fields held in RAM (memmem for a contains pattern, a binary search for a name prefix), with no database at
// all. No real desk can beat it; it shows how close the structures come.

#include "search/SearchQuery.h"

#include <QSqlDatabase>

#include <string>
#include <vector>

namespace dirdesk::bench {

class MemoryLimit {
public:
    // Loads the lowered fields of a table's search structures (in result order) from db.
    MemoryLimit(const QSqlDatabase& db, const QString& schema, DirectoryTable table);

    struct Result {
        qint64 count = 0;              // phones of the matching rows
        std::vector<qint64> firstRows; // the first 50 matching rows, in result order
    };
    Result run(const SearchQuery& query) const;

private:
    struct Column {
        std::vector<std::string> values;
        std::vector<bool> absent;
    };
    const Column* column(const QString& name) const;

    std::vector<std::pair<QString, Column>> m_columns;
    std::vector<qint64> m_phones;
    // Lowered names sorted, with their row, for prefix look-ups.
    std::vector<std::pair<std::string, qint64>> m_sortedNames;
};

} // namespace dirdesk::bench
