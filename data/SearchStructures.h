#pragma once
// The search structures the support tool builds beside a directory table, and that the desk's planner reads:
// a search table holding each row's lowered fields and its name as written in the order of the search result (its
// rank), covering indexes on it (among them one of the names as written, where the rows of one spelling of a name
// start and end), a table of distinct values per field with their row counts, and posting lists of the pieces
// of the names. The names are shared by the builder and the planner so that they cannot drift apart.

#include "search/SearchQuery.h"

#include <QString>
#include <QStringList>

namespace dirdesk::structures {

// Raised whenever the layout below changes; the planner ignores structures of another format.
constexpr int kFormat = 9;

// The catalogue: one row per table (tbl, format, rows, phones, maxrowid, fresh, stamp). The stamp says which
// content the structures were built from: on SQLite the file's change counter as it stands once the stamp is
// written (any later change of the file raises it); on PostgreSQL the ids and storage of the table and its side
// tables (see postgresStampQuery), which a table rebuilt, truncated or rewritten by hand no longer has.
inline QString metaTable()
{
    return QStringLiteral("dirdesk_search_meta");
}
// The catalogue's column that says how the structures fold ё and е: 1 when as one letter (ё as е, Ё as Е, the
// desk's [search] yo=same), 0 or absent (a catalogue written before it) when apart. A search that folds otherwise
// than its structures is answered by them only when none of its values holds either letter.
inline QString yoColumn()
{
    return QStringLiteral("yo");
}

// e.g. chast_am_search
inline QString searchTable(DirectoryTable table)
{
    return tableName(table) + QStringLiteral("_search");
}

// Distinct values of the fields searched by value: (field, value, rows, phones, id), id the value's number in
// its field's rank column.
inline QString valuesTable(DirectoryTable table)
{
    return tableName(table) + QStringLiteral("_values");
}

// The fields searched by value (lowered, or as written for house and flat): each has its distinct values in the
// values table, numbered from 1 in code-point order within the field, and a rank column of those numbers.
inline QStringList valueFields(DirectoryTable table)
{
    if (table == DirectoryTable::Persons)
        return {QStringLiteral("lstreet"), QStringLiteral("lsettlement"), QStringLiteral("lbody"),
            QStringLiteral("house"), QStringLiteral("flat")};
    return {QStringLiteral("lstreet"), QStringLiteral("lsettlement"), QStringLiteral("lcomment"),
        QStringLiteral("lbody"), QStringLiteral("house"), QStringLiteral("flat")};
}

// The rank columns (see RankColumns.h): a row per value field, its name in gram and the column in postings, as
// the lists are stored (and in parts on SQLite), and the phones of each rank under phonesColumn().
inline QString rankColumns(DirectoryTable table)
{
    return tableName(table) + QStringLiteral("_columns");
}
inline QString phonesColumn()
{
    return QStringLiteral("phones");
}

// The distinct first words of the lowered names (surnames, as a rule) with their rows and phones: (word, rows,
// phones). Only the suggestions for a name that found nothing read it, and each suggestion is counted by a search of
// its own, so it is not part of the stamp: a directory without it shows no suggestions.
inline QString nameWords(DirectoryTable table)
{
    return tableName(table) + QStringLiteral("_words");
}

// Posting lists of the runs of three letters of the lowered names, with their positions (see NameGrams.h).
inline QString nameTrigrams(DirectoryTable table)
{
    return tableName(table) + QStringLiteral("_name_trigrams");
}

// Posting lists of the one- and two-letter pieces of the lowered names (see NameGrams.h).
inline QString namePieces(DirectoryTable table)
{
    return tableName(table) + QStringLiteral("_name_pieces");
}

// Rows of the pieces table that are not pieces of names (a piece is one letter or two): under the empty piece the
// lengths of the names, a byte per rank; under a piece of four letters the names themselves, as one text (see
// NameText.h).
inline QString nameLengthsPiece()
{
    return QStringLiteral("");
}
inline QString nameTextPiece()
{
    return QStringLiteral("text");
}

// On SQLite, a list longer than kListPartBytes keeps its first kListPartBytes in the list table and the rest in
// this table (gram, part, postings), kListPartBytes a part, numbered from 1. SQLite reaches a byte of a blob by
// following its chain of pages from the start: a walk that begins in the middle of a list of tens of megabytes
// would read half of it first. PostgreSQL keeps each list whole.
inline QString listParts(const QString& listTable)
{
    return listTable + QStringLiteral("_parts");
}
constexpr qsizetype kListPartBytes = 256 * 1024;

// The tables whose storage makes up a PostgreSQL stamp, in order: the table and its side tables.
inline QStringList stampedTables(const QString& table)
{
    return {table, table + QStringLiteral("_search"), table + QStringLiteral("_values"),
        table + QStringLiteral("_name_pieces"), table + QStringLiteral("_name_trigrams"),
        table + QStringLiteral("_columns")};
}

// A statement yielding the PostgreSQL stamp of tables: for each, its id and the file that holds its rows, in the
// order given. The first placeholder is the list of table names joined by commas, the second their schema.
inline QString postgresStampQuery(const QString& tables, const QString& schema)
{
    return QStringLiteral("SELECT string_agg(coalesce(c.oid::text, '-') || ':' || "
                          "coalesce(pg_relation_filenode(c.oid)::text, '-'), ',' ORDER BY t.ord) "
                          "FROM unnest(string_to_array(%1, ',')) WITH ORDINALITY AS t(name, ord) "
                          "LEFT JOIN pg_class c ON c.oid = to_regclass(quote_ident(%2) || '.' || quote_ident(t.name))")
        .arg(tables, schema);
}

// The search table's lpos and lphones: a row's place among the rows in name order (lname, then rank; absent
// names last) counted from 1, and the phones of the rows before it in that order. The name index holds both
// after lname, so that the rows and phones of a name prefix come from the places of its first row and of the
// first row past it, two look-ups whatever the prefix's size.
inline QString namePlaceColumns()
{
    return QStringLiteral("row_number() OVER (ORDER BY lname NULLS LAST, rank) AS lpos, "
                          "coalesce(sum(phones) OVER (ORDER BY lname NULLS LAST, rank ROWS BETWEEN UNBOUNDED "
                          "PRECEDING AND 1 PRECEDING), 0) AS lphones");
}

inline QString index(DirectoryTable table, const char* field)
{
    return searchTable(table) + QLatin1Char('_') + QLatin1String(field);
}

// The columns of the house index, in order: the everyday address search (a street contains, a house, perhaps a
// flat) reads the index alone, the few streets a pattern matches within a house as ranges of it; a house with a flat
// and no street reads the house's entries.
inline QStringList houseIndexColumns()
{
    return {QStringLiteral("house"), QStringLiteral("lstreet"), QStringLiteral("flat")};
}

// The lowered copy of a directory column in the search table (lname for name ...), or the column itself for
// the fields compared exactly (house, flat, phone).
inline QString searchColumn(const QString& column)
{
    if (column == QLatin1String("house") || column == QLatin1String("flat") || column == QLatin1String("phone"))
        return column;
    return QLatin1Char('l') + column;
}

} // namespace dirdesk::structures
