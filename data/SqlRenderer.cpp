#include "data/SqlRenderer.h"

#include "data/LetterFolding.h"

namespace dirdesk {

namespace {

const QString kSeveralNamesMarker = QStringLiteral("dirdesk: several names for one phone");

} // namespace

SqlRenderer::SqlRenderer(SqlDialect dialect, TableAccess persons, TableAccess enterprises)
    : m_dialect(dialect), m_persons(std::move(persons)), m_enterprises(std::move(enterprises))
{
}

bool SqlRenderer::isSeveralNamesError(const QString& engineText, const QString& sqlState)
{
    // PostgreSQL: cardinality_violation, "more than one row returned by a subquery used as an expression".
    return sqlState == QLatin1String("21000") || engineText.contains(kSeveralNamesMarker);
}

const TableAccess& SqlRenderer::access(DirectoryTable table) const
{
    return table == DirectoryTable::Persons ? m_persons : m_enterprises;
}

// The value is bound folded as the column is (yoAsYe when the letters are the same), so that only the column's
// side needs the fold in the statement.
QString SqlRenderer::condition(const Condition& c, YoLetters yo) const
{
    QString text = c.joinedWithAnd ? QStringLiteral(" AND (") : QStringLiteral("(");
    const QString value = m_dialect.textValue();
    switch (c.comparison) {
    case Comparison::Equal:
        text += writtenSql(c.column, yo) + QStringLiteral(" = ") + value;
        break;
    case Comparison::LowerEqual:
        text += loweredSql(c.column, yo) + QStringLiteral(" = lower(") + value + QLatin1Char(')');
        break;
    case Comparison::LowerLike:
        text += loweredSql(c.column, yo) + QStringLiteral(" LIKE lower(") + value + QLatin1Char(')');
        text += m_dialect.likeEscape();
        break;
    }
    return text + QLatin1Char(')');
}

QString SqlRenderer::boundValue(const QString& value, YoLetters yo)
{
    return yo == YoLetters::Same ? yoAsYe(value) : value;
}

QString SqlRenderer::sortKey(const QString& column) const
{
    return m_dialect.codePointOrder(column);
}

QString SqlRenderer::orderBy(const SearchQuery& q, const TableAccess& table, bool grouped) const
{
    QStringList keys;
    for (const QString& column : q.orderBy)
        keys << sortKey(column);
    if (!table.loadOrderColumn.isEmpty()) {
        // Grouped rows have several load positions, so the group sorts by its earliest: equal rows
        // loaded as 4 and 9 take place 4.
        keys << (grouped ? QStringLiteral("min(%1)").arg(table.loadOrderColumn) : table.loadOrderColumn);
    } else {
        for (const QString& column : directoryColumns(q.table)) {
            if (!q.orderBy.contains(column))
                keys << sortKey(column);
        }
    }
    return QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
}

// The phone is compared as a field of the search; the names it selects by are the directory's own, compared as
// they are stored.
QString SqlRenderer::ownerSubquery(const TableAccess& table, YoLetters yo) const
{
    return QStringLiteral("(SELECT ") + m_dialect.singleName(QStringLiteral("b.name")) + QStringLiteral(" FROM ")
        + table.qualifiedName + QStringLiteral(" b WHERE ") + writtenSql(QStringLiteral("b.phone"), yo)
        + QStringLiteral(" = ") + m_dialect.textValue() + QLatin1Char(')');
}

RenderedStatement SqlRenderer::render(const Statement& statement) const
{
    const SearchQuery& q = statement.query;
    const TableAccess& table = access(q.table);
    const bool count = statement.kind == StatementKind::Count;
    const QString columns = directoryColumns(q.table).join(QStringLiteral(", "));

    RenderedStatement out;
    QString& sql = out.text;
    // Rows equal in every column are listed once: grouping keeps them apart from the sort's load-order key.
    const bool grouped = !count && q.distinct;
    if (count)
        sql = QStringLiteral("SELECT count(a.phone) AS \"") + countColumnName() + QLatin1Char('"');
    else
        sql = QStringLiteral("SELECT ") + columns;
    sql += QStringLiteral(" FROM ") + table.qualifiedName + (count ? QStringLiteral(" a") : QString());

    if (q.ownerOfPhone) {
        sql += QStringLiteral(" WHERE ") + (count ? QStringLiteral("a.name") : QStringLiteral("name"))
            + QStringLiteral(" = ") + ownerSubquery(table, q.yo);
        out.values << boundValue(*q.ownerOfPhone, q.yo);
    } else if (q.hasWhere) {
        sql += QStringLiteral(" WHERE ");
        for (const Condition& c : q.conditions) {
            sql += condition(c, q.yo);
            out.values << boundValue(c.value, q.yo);
        }
    }
    if (grouped)
        sql += QStringLiteral(" GROUP BY ") + columns;
    if (!count)
        sql += orderBy(q, table, grouped);
    return out;
}

} // namespace dirdesk
