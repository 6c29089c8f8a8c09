/*
 * Opens the rows and then their paired count from one set of built statements, and turns a thrown
 * Error or superseded rows into a returned text.
 */
#include "tests/faults/WindowSearch.h"

#include "data/Error.h"
#include "search/DirectorySearch.h"

namespace dirdesk::test {

QString windowSearch(Directory& directory, QString* count, const std::function<void(RowQuery&)>& rowsOpened)
{
    ConditionBuilder conditions(PatternVariant::SingleDot);
    PersonsSearchFields fields;
    fields.name = QStringLiteral("иванов");
    const SearchStatements statements = buildPersonsSearch(fields, Edition::a(), conditions);
    RowQuery rows(directory);
    RowQuery counter(directory);
    counter.pairWith(&rows);
    try {
        rows.setStatement(statements.rows);
        rows.open();
        if (rowsOpened)
            rowsOpened(rows);
        // The rerun passes no rowsOpened, so a fault injected by the callback happens once.
        if (rows.isSuperseded())
            return windowSearch(directory, count);
        counter.setStatement(statements.count);
        counter.open();
    } catch (const Error& error) {
        // An empty return means success, so an error without text needs a placeholder.
        return error.text().isEmpty() ? QStringLiteral("(empty error text)") : error.text();
    }
    if (rows.isSuperseded())
        return QStringLiteral("(rows superseded)");
    // Not reached on failure, where the caller's count keeps its earlier value.
    if (count)
        *count = countBoxText(counter);
    return QString();
}

} // namespace dirdesk::test
