#pragma once
// The in-memory limit the benchmark prints beside every figure: the same search as one pass over the lowered
// fields held in RAM (memmem for a contains pattern, a comparison of every name's start for a name prefix), with
// no database at all: what a desk without structures could do at best, which the structures must beat.

#include "search/SearchQuery.h"

#include <QSqlDatabase>

#include <string>
#include <string_view>
#include <vector>

namespace dirdesk::bench {

class MemoryLimit {
public:
    // Loads the lowered fields of a table's search structures (in result order) from db.
    MemoryLimit(const QSqlDatabase& db, const QString& schema, DirectoryTable table);

    struct Result {
        qint64 count = 0; // phones of the matching rows
        std::vector<qint64> firstRows; // the first 50 matching rows, in result order
    };
    Result run(const SearchQuery& query) const;

private:
    // A column as one buffer: every value followed by a NUL byte, so that one memmem pass covers all rows.
    struct Column {
        std::string text;
        std::vector<size_t> starts; // where each row's value starts in text
        std::vector<bool> absent;
        std::string_view value(size_t row) const
        {
            const size_t end = row + 1 < starts.size() ? starts[row + 1] - 1 : text.size() - 1;
            return std::string_view(text).substr(starts[row], end - starts[row]);
        }
    };
    const Column* column(const QString& name) const;

    std::vector<std::pair<QString, Column>> m_columns;
    std::vector<qint64> m_phones;
};

} // namespace dirdesk::bench
