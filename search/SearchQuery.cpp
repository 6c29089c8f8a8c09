/*
 * Maps a directory table to its database name and to the ordered list of columns read from it.
 */
#include "search/SearchQuery.h"

namespace dirdesk {

QString tableName(DirectoryTable table)
{
    return table == DirectoryTable::Persons ? QStringLiteral("chast_am") : QStringLiteral("firsttable_am");
}

const QStringList& directoryColumns(DirectoryTable table)
{
    static const QStringList persons {
        QStringLiteral("hidden"),
        QStringLiteral("name"),
        QStringLiteral("street"),
        QStringLiteral("house"),
        QStringLiteral("body"),
        QStringLiteral("flat"),
        QStringLiteral("phone"),
        QStringLiteral("settlement"),
    };
    // Built on the persons list, so a column added there appears here too, ahead of comment.
    static const QStringList enterprises = persons + QStringList {QStringLiteral("comment")};
    return table == DirectoryTable::Persons ? persons : enterprises;
}

} // namespace dirdesk
