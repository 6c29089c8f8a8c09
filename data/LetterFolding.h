#pragma once
// A column folded for a comparison, as statement text. The plain statements and the support tool's search
// structures fold with the same fragments, so that a value folded by one compares with a column folded by the
// other; an operator value is folded the same way before it is bound (yoAsYe, and lower() where the column is
// lowered).

#include "search/SearchQuery.h"

#include <QString>

namespace dirdesk {

// lower(column), ё as е when the letters are the same (lower() has made Ё an ё by then).
inline QString loweredSql(const QString& column, YoLetters yo)
{
    const QString lowered = QStringLiteral("lower(") + column + QLatin1Char(')');
    return yo == YoLetters::Same ? QStringLiteral("replace(") + lowered + QStringLiteral(", 'ё', 'е')") : lowered;
}

// The column as written, ё as е and Ё as Е when the letters are the same.
inline QString writtenSql(const QString& column, YoLetters yo)
{
    return yo == YoLetters::Same
        ? QStringLiteral("replace(replace(") + column + QStringLiteral(", 'ё', 'е'), 'Ё', 'Е')")
        : column;
}

} // namespace dirdesk
