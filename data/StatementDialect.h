#pragma once
// Where the statement text of the two engines differs, in one place: the renderer of the plain statements, the
// planner and the reader of ranked rows ask here for the fragment instead of testing the engine themselves.

#include <QString>

namespace dirdesk {

enum class SqlDialect { Sqlite, Postgres };

class StatementDialect {
public:
    explicit StatementDialect(SqlDialect engine) : m_engine(engine) { }

    SqlDialect engine() const { return m_engine; }
    bool isSqlite() const { return m_engine == SqlDialect::Sqlite; }

    // An operator value bound as text: PostgreSQL infers no type for a bare parameter inside lower().
    QString textValue() const { return isSqlite() ? QStringLiteral("?") : QStringLiteral("CAST(? AS text)"); }
    // After a LIKE: PostgreSQL would take the backslash as an escape character; the desk's patterns have none.
    QString likeEscape() const { return isSqlite() ? QString() : QStringLiteral(" ESCAPE ''"); }
    // A sort key in code point order with absent values first, as SQLite's BINARY order gives it.
    QString codePointOrder(const QString& column) const
    {
        if (isSqlite())
            return column;
        return column + QStringLiteral(" COLLATE \"C\" NULLS FIRST");
    }
    // The name of the aggregate that yields the one name of a phone, or fails when there are several (SQLite
    // has no such check of its own for a scalar subquery).
    static const char* singleNameAggregate() { return "dirdesk_single_name"; }
    // The one name among the rows of a phone; PostgreSQL's scalar subquery fails by itself on several.
    QString singleName(const QString& column) const
    {
        if (isSqlite())
            return QLatin1String(singleNameAggregate()) + QLatin1Char('(') + column + QLatin1Char(')');
        return QStringLiteral("DISTINCT ") + column;
    }
    // SQLite is told which index drives; PostgreSQL's own planner takes the hint from the statement's shape.
    QString indexHint(const QString& index) const
    {
        if (isSqlite())
            return QStringLiteral(" INDEXED BY ") + index;
        return QString();
    }
    QString noIndex() const { return isSqlite() ? QStringLiteral(" NOT INDEXED") : QString(); }
    // The order of the few rows an index yields, sorted: PostgreSQL would otherwise take a page's ORDER BY and
    // LIMIT from the rank's own index and filter along it, reading most of the table for a sparse match; an
    // expression that index does not give keeps it on the statement's own index.
    QString sortedRanks() const { return isSqlite() ? QStringLiteral("s.rank") : QStringLiteral("s.rank + 0"); }
    // A number known in advance, selected as a bound value of the right type.
    QString boundNumber() const { return isSqlite() ? QStringLiteral("?") : QStringLiteral("CAST(? AS bigint)"); }
    // The column that keeps the order in which a directory table's rows were loaded.
    QString rowId() const { return isSqlite() ? QStringLiteral("rowid") : QStringLiteral("id"); }
    // A join that SQLite must take in the order written (the search table first).
    QString joinInOrder() const { return isSqlite() ? QStringLiteral(" CROSS JOIN ") : QStringLiteral(" JOIN "); }
    // PostgreSQL results are read page by page, each page a statement of its own; SQLite streams one statement.
    bool readsPages() const { return !isSqlite(); }
    // The search table's lowered columns were folded by the desk's own lower() on SQLite, by the server's on
    // PostgreSQL: an operator value is folded the same way.
    bool lowersOnServer() const { return !isSqlite(); }

private:
    SqlDialect m_engine;
};

} // namespace dirdesk
