#include "data/PostgresLists.h"

#include "data/Error.h"
#include "data/SqlExecution.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <memory>

namespace dirdesk {

std::optional<QByteArray> fetchPostgresList(const QSqlDatabase& db, const QByteArray& statement, const QString& value)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        throw Error(QStringLiteral("Ошибка базы данных: соединение с PostgreSQL недоступно"));
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    const QByteArray parameter = value.toUtf8();
    const char* values[] = {parameter.constData()};
    const std::unique_ptr<PGresult, void (*)(PGresult*)> result(
        PQexecParams(connection, statement.constData(), 1, nullptr, values, nullptr, nullptr, 1), PQclear);
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        const QString reason
            = QString::fromUtf8(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(connection));
        const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        throw databaseError(reason, QString::fromLatin1(state ? state : ""));
    }
    if (PQntuples(result.get()) == 0 || PQgetisnull(result.get(), 0, 0))
        return std::nullopt;
    return QByteArray(PQgetvalue(result.get(), 0, 0), PQgetlength(result.get(), 0, 0));
}

} // namespace dirdesk
