#pragma once
// Turns a structured search into statement text for one engine, with the operator values as a separate list
// of bound values. The text is built only from fixed fragments and the fixed column names.

#include "search/SearchQuery.h"

#include <QString>
#include <QVariantList>

namespace dirdesk {

enum class SqlDialect { Sqlite, Postgres };

// How one directory table is reached on a connection.
struct TableAccess {
    QString qualifiedName;  // e.g. main.chast_am
    // A column that keeps the order in which rows were loaded (rowid, id); rows equal in every sort key come in
    // that order. Empty when the table has none: the remaining columns then decide.
    QString loadOrderColumn;
};

struct RenderedStatement {
    QString text;
    QVariantList values;
};

class SqlRenderer {
public:
    SqlRenderer(SqlDialect dialect, TableAccess persons, TableAccess enterprises);

    RenderedStatement render(const Statement& statement) const;

    // The name of the aggregate that yields the one name of a phone, or fails when there are several (SQLite
    // has no such check of its own for a scalar subquery).
    static const char* singleNameAggregate() { return "dirdesk_single_name"; }
    // Recognises the failure of that check in an engine's error text.
    static bool isSeveralNamesError(const QString& engineText, const QString& sqlState);

private:
    const TableAccess& access(DirectoryTable table) const;
    QString condition(const Condition& c) const;
    QString sortKey(const QString& column) const;
    QString orderBy(const SearchQuery& q, const TableAccess& table, bool grouped) const;
    QString ownerSubquery(const TableAccess& table) const;

    SqlDialect m_dialect;
    TableAccess m_persons;
    TableAccess m_enterprises;
};

} // namespace dirdesk
