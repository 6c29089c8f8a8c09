#pragma once
// A search as structure: which table, which conditions in which order, DISTINCT, the sort keys. The data layer
// renders it for the engine at hand; operator values travel beside the statement text, never inside it.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dirdesk {

enum class DirectoryTable { Persons, Enterprises };

// The table's name in the database and the columns the desk reads, in the order of the support tool's output.
QString tableName(DirectoryTable table);
const QStringList& directoryColumns(DirectoryTable table);

enum class Comparison {
    Equal, // column = value, exact
    LowerEqual, // lower(column) = lower(value)
    LowerLike, // lower(column) LIKE lower(pattern), % and _ as the only wildcards
};

// How ё and е compare: as the two letters they are, or as one letter (the desk's setting [search] yo=same), Ё and Е
// alike. The plain statements fold both sides of every comparison; the planner uses search structures built for
// the same setting.
enum class YoLetters { Apart, Same };

// The text with ё as е and Ё as Е.
QString yoAsYe(QString text);
// Whether the text holds е, ё, Е or Ё: only a text with one of them matches otherwise when the setting changes.
bool holdsYoOrYe(QStringView text);

struct Condition {
    bool joinedWithAnd = false; // AND stands in front of it
    QString column;
    Comparison comparison = Comparison::Equal;
    QString value; // bound, never part of the statement text

    bool operator==(const Condition&) const = default;
};

struct SearchQuery {
    DirectoryTable table = DirectoryTable::Persons;
    bool distinct = false;
    bool hasWhere = false;
    std::vector<Condition> conditions;
    // The enterprise phone lookup: rows whose name equals the one name listed for this phone.
    std::optional<QString> ownerOfPhone;
    QStringList orderBy;
    YoLetters yo = YoLetters::Apart;

    bool operator==(const SearchQuery&) const = default;
};

enum class StatementKind { Rows, Count };

// What a query object runs: the rows of a search, or its count of phones.
struct Statement {
    StatementKind kind = StatementKind::Rows;
    SearchQuery query;

    bool operator==(const Statement&) const = default;
};

// The single column of every count statement.
inline QString countColumnName()
{
    return QStringLiteral("COUNT OF phone");
}

} // namespace dirdesk
