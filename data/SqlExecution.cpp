/*
 * Runs a rendered statement through Qt SQL and hands out its rows in batches. execute() returns a
 * query that has run but not been read; SqlQueryRowSource takes it over, and each fetch() goes on
 * where the last one stopped. A failure while preparing, running or reading goes through
 * statementError(), which falls back on databaseError() for the general wording.
 */
#include "data/SqlExecution.h"

#include <QSqlRecord>

namespace dirdesk {

Error databaseError(const QString& engineText, const QString& sqlState, const QString& driverText)
{
    const QString lead = sqlState == QLatin1String("57014")
        ? QStringLiteral("Сервер базы данных прервал поиск (запрос отменён или превысил отведённое "
                         "время); повторите поиск. Ответ сервера: ")
        : QStringLiteral("Ошибка базы данных: ");
    QString text = lead + engineText.trimmed();
    // QSqlError::text() already joins the driver's and the database's words, so when it stands in
    // for an empty databaseText() the driver's part is not added twice.
    if (!driverText.isEmpty() && !engineText.contains(driverText))
        text += QStringLiteral(" (") + driverText + QLatin1Char(')');
    return Error(text);
}

Error databaseError(const QSqlError& error)
{
    const QString engineText = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return databaseError(engineText, error.nativeErrorCode(), error.driverText());
}

Error statementError(const QSqlError& error, const Statement& statement)
{
    const QString engineText = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (statement.query.ownerOfPhone && SqlRenderer::isSeveralNamesError(engineText, error.nativeErrorCode())) {
        return Error(QStringLiteral("Номер телефона «%1» записан в справочнике на нескольких абонентов с разными "
                                    "названиями; найдите абонента по названию")
                         .arg(*statement.query.ownerOfPhone));
    }
    return databaseError(error);
}

QSqlQuery execute(const QSqlDatabase& db, const RenderedStatement& rendered, const Statement& statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(rendered.text))
        throw statementError(query.lastError(), statement);
    // Values are bound by position, so their order has to be that of the placeholders in the text.
    for (const QVariant& value : rendered.values)
        query.addBindValue(value);
    if (!query.exec())
        throw statementError(query.lastError(), statement);
    return query;
}

QString describeValues(const QVariantList& values)
{
    QStringList parts;
    int n = 1;
    for (const QVariant& value : values)
        parts << QStringLiteral("  ?%1 = '%2'").arg(n++).arg(value.toString());
    return parts.join(QLatin1Char('\n'));
}

SqlQueryRowSource::SqlQueryRowSource(QSqlQuery query, Statement statement)
    : m_query(std::move(query)), m_statement(std::move(statement))
{
    const QSqlRecord record = m_query.record();
    for (int i = 0; i < record.count(); ++i)
        m_columns << record.fieldName(i);
}

bool SqlQueryRowSource::fetch(qsizetype max, std::vector<Row>& out)
{
    if (m_done)
        return false;
    const int width = int(m_columns.size());
    // True means max rows were added and more may follow. With max 100, a result of 250 rows gives
    // true, true, then false with the last 50 already in out.
    for (qsizetype n = 0; n < max; ++n) {
        if (!m_query.next()) {
            m_done = true;
            // next() also returns false when reading breaks off, so only lastError() tells a
            // failure from the end of the rows.
            if (m_query.lastError().isValid())
                throw statementError(m_query.lastError(), m_statement);
            m_query.finish();
            return false;
        }
        Row row(width);
        for (int i = 0; i < width; ++i)
            row[i] = m_query.value(i);
        out.push_back(std::move(row));
    }
    return true;
}

} // namespace dirdesk
