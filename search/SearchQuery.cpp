/*
 * Supplies the table names, the column lists and the folding of ё that building and running a
 * search rely on.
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
    // The persons list must be set up first, as this one copies it; a column added there appears
    // here too, ahead of comment.
    static const QStringList enterprises = persons + QStringList {QStringLiteral("comment")};
    return table == DirectoryTable::Persons ? persons : enterprises;
}

QString yoAsYe(QString text)
{
    // One letter replaces one letter, so length and positions stay the same.
    text.replace(u'ё', u'е');
    text.replace(u'Ё', u'Е');
    return text;
}

bool holdsYoOrYe(QStringView text)
{
    for (QChar c : text) {
        if (c == u'е' || c == u'ё' || c == u'Е' || c == u'Ё')
            return true;
    }
    return false;
}

} // namespace dirdesk
