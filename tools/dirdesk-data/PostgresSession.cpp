/*
 * Wraps one blocking libpq connection and turns failures into Error. exec and query send their
 * statement through run and judge the result status; a COPY goes through beginCopy, putCopyData
 * and endCopy in that order, or through copyOut alone. Between beginCopy and endCopy the
 * connection accepts no other statement. Both COPY directions end in finishCommand, which drains
 * the remaining results so that the connection is usable again.
 */
#include "tools/dirdesk-data/PostgresSession.h"

#include "data/Error.h"
#include "tools/dirdesk-data/Conninfo.h"

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace dirdesk::tooling {

namespace {

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

} // namespace

PostgresSession::PostgresSession(const QString& conninfo) : m_conninfo(conninfo), m_shown(maskConninfo(conninfo))
{
    // Checked before connecting; the message gives the accepted forms and leaves out the string
    // itself, which may hold a password.
    if (!conninfoParses(conninfo)) {
        throw Error(QStringLiteral("Строка подключения к PostgreSQL не разобрана: ожидается вид "
                                   "\"host=... port=... dbname=... user=...\" (значения с пробелами в "
                                   "одинарных кавычках) или postgresql://..."));
    }
    m_conn = PQconnectdb(conninfo.toUtf8().constData());
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        fail(QStringLiteral("Не удалось подключиться"));
    if (PQsetClientEncoding(m_conn, "UTF8") != 0)
        fail(QStringLiteral("Сервер не принимает кодировку UTF8"));
}

PostgresSession::~PostgresSession()
{
    // An open transaction ends with the connection and the server rolls it back.
    if (m_conn)
        PQfinish(m_conn);
}

void PostgresSession::fail(const QString& what, PGresult* result) const
{
    // The result's own message is preferred; with a null result or an empty message the
    // connection's last error is used.
    QString reason;
    if (result && PQresultErrorMessage(result)[0])
        reason = QString::fromUtf8(PQresultErrorMessage(result));
    else if (m_conn)
        reason = QString::fromUtf8(PQerrorMessage(m_conn));
    reason = maskPassword(reason.trimmed(), m_conninfo);
    // One arg call with three values fills all the places at once, so a percent sign and digit
    // inside the SQL or the server's text is not taken for a place.
    throw Error(QStringLiteral("PostgreSQL (%1): %2: %3").arg(m_shown, what, reason));
}

PGresult* PostgresSession::run(const QString& sql, const QStringList& values)
{
    const QByteArray text = sql.toUtf8();
    // utf8 owns the bytes that params points into, so both must live until PQexecParams returns. A
    // null QString is bound as SQL NULL, an empty one as empty text.
    std::vector<QByteArray> utf8;
    std::vector<const char*> params;
    utf8.reserve(size_t(values.size()));
    for (const QString& value : values) {
        utf8.push_back(value.toUtf8());
        params.push_back(value.isNull() ? nullptr : utf8.back().constData());
    }
    return PQexecParams(m_conn, text.constData(), int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
}

void PostgresSession::exec(const QString& sql, const QStringList& values)
{
    Result result(run(sql, values));
    // A null result reads as PGRES_FATAL_ERROR, so it reaches fail too.
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(sql, result.get());
}

QList<QStringList> PostgresSession::query(const QString& sql, const QStringList& values)
{
    Result result(run(sql, values));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        fail(sql, result.get());
    QList<QStringList> rows;
    const int columns = PQnfields(result.get());
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c) {
            // SQL NULL and empty text stay apart: isNull() is true only for the first.
            row << (PQgetisnull(result.get(), r, c) ? QString() : QString::fromUtf8(PQgetvalue(result.get(), r, c)));
        }
        rows << row;
    }
    return rows;
}

QString PostgresSession::identifier(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    // The result includes the double quotes, with inner ones doubled: a"b becomes "a""b". libpq
    // allocates it, hence PQfreemem.
    char* quoted = PQescapeIdentifier(m_conn, utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        fail(QStringLiteral("Недопустимое имя %1").arg(name));
    const QString text = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return text;
}

void PostgresSession::beginCopy(const QString& sql)
{
    Result result(PQexec(m_conn, sql.toUtf8().constData()));
    if (PQresultStatus(result.get()) != PGRES_COPY_IN)
        fail(sql, result.get());
}

void PostgresSession::putCopyData(std::string_view data)
{
    // The length is passed as an int, so one chunk must stay below 2 GiB.
    if (PQputCopyData(m_conn, data.data(), int(data.size())) != 1)
        fail(QStringLiteral("Не удалось передать строки"));
}

QString PostgresSession::finishCommand()
{
    QString reason;
    // Reading goes on to the null result even after a failure, as libpq takes no new command
    // before that.
    while (PGresult* raw = PQgetResult(m_conn)) {
        Result result(raw);
        if (PQresultStatus(raw) != PGRES_COMMAND_OK && reason.isEmpty()) {
            reason = QString::fromUtf8(PQresultErrorMessage(raw)).trimmed();
            // An empty return means success, so a failure without text needs a placeholder.
            if (reason.isEmpty())
                reason = QStringLiteral("(без текста)");
        }
    }
    return reason;
}

void PostgresSession::endCopy()
{
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        fail(QStringLiteral("Не удалось завершить передачу строк"));
    // The server's verdict on the whole COPY comes now (a bad value, a full disk ...).
    const QString reason = finishCommand();
    if (!reason.isEmpty()) {
        throw Error(
            QStringLiteral("PostgreSQL (%1): строки не загружены: %2").arg(m_shown, maskPassword(reason, m_conninfo)));
    }
}

void PostgresSession::copyOut(const QString& sql, const std::function<void(std::string_view)>& line)
{
    {
        Result result(PQexec(m_conn, sql.toUtf8().constData()));
        if (PQresultStatus(result.get()) != PGRES_COPY_OUT)
            fail(sql, result.get());
    }
    for (;;) {
        char* buffer = nullptr;
        const int n = PQgetCopyData(m_conn, &buffer, 0);
        // A negative length is the end of the data or an error; finishCommand then supplies the
        // outcome.
        if (n < 0)
            break;
        // The view points into libpq's buffer, so the callback must copy what it wants to keep.
        std::string_view data(buffer, size_t(n));
        if (!data.empty() && data.back() == '\n')
            data.remove_suffix(1);
        try {
            line(data);
        } catch (...) {
            PQfreemem(buffer);
            throw;
        }
        PQfreemem(buffer);
    }
    const QString reason = finishCommand();
    if (!reason.isEmpty())
        throw Error(QStringLiteral("PostgreSQL (%1): %2").arg(m_shown, maskPassword(reason, m_conninfo)));
}

} // namespace dirdesk::tooling
