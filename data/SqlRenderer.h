#pragma once
// Turns a structured search into statement text for one engine, with the operator values as a separate list
// of bound values. The text is built only from fixed fragments and the fixed column names.

#include "data/StatementDialect.h"
#include "search/SearchQuery.h"

#include <QString>
#include <QVariantList>

namespace dirdesk {

// How one directory table is reached on a connection.
struct TableAccess {
    QString qualifiedName; // e.g. main.chast_am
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

    // Recognises the failure of the single-name check (StatementDialect::singleName) in an engine's error text.
    static bool isSeveralNamesError(const QString& engineText, const QString& sqlState);

private:
    const TableAccess& access(DirectoryTable table) const;
    QString condition(const Condition& c, YoLetters yo) const;
    static QString boundValue(const QString& value, YoLetters yo);
    QString sortKey(const QString& column) const;
    QString orderBy(const SearchQuery& q, const TableAccess& table, bool grouped) const;
    QString ownerSubquery(const TableAccess& table, YoLetters yo) const;

    StatementDialect m_dialect;
    TableAccess m_persons;
    TableAccess m_enterprises;
};

} // namespace dirdesk
