#include "data/SqliteLists.h"

#include "data/Error.h"
#include "data/SqlExecution.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <memory>
#include <mutex>

namespace dirdesk {

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

SqliteListSource::SqliteListSource(const QSqlDatabase& db, const QString& schema, const QString& table)
    : m_handle(sqliteHandle(db)), m_schema(schema.toUtf8()), m_table(table.toUtf8()), m_rowOf(db)
{
    if (!m_handle)
        throw Error(QStringLiteral("Драйвер SQLite не даёт прочитать списки строк поискового указателя"));
    m_rowOf.setForwardOnly(true);
    const QString qualified = schema.isEmpty() ? table : schema + u'.' + table;
    if (!m_rowOf.prepare(QStringLiteral("SELECT rowid, restarts FROM %1 WHERE gram = ?").arg(qualified)))
        throw databaseError(m_rowOf.lastError());
}

std::optional<PostingListReader> SqliteListSource::open(const QString& gram)
{
    QByteArray restarts;
    std::optional<ListStream> stream = openBytes(gram, &restarts);
    if (!stream)
        return std::nullopt;
    PostingListReader reader(std::move(*stream));
    reader.setRestarts(decodeRestarts(restarts, reader.bytes()));
    return reader;
}

std::optional<ListStream> SqliteListSource::openBytes(const QString& gram)
{
    return openBytes(gram, nullptr);
}

std::optional<ListStream> SqliteListSource::openBytes(const QString& gram, QByteArray* restarts)
{
    m_rowOf.addBindValue(gram);
    if (!m_rowOf.exec())
        throw databaseError(m_rowOf.lastError());
    if (!m_rowOf.next())
        return std::nullopt;
    const sqlite3_int64 row = m_rowOf.value(0).toLongLong();
    if (restarts)
        *restarts = m_rowOf.value(1).toByteArray();
    m_rowOf.finish();

    sqlite3_blob* opened = nullptr;
    const char* schema = m_schema.isEmpty() ? "main" : m_schema.constData();
    if (sqlite3_blob_open(m_handle, schema, m_table.constData(), "postings", row, 0, &opened) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(m_handle));
        sqlite3_blob_close(opened);
        throw databaseError(reason, QString());
    }
    const std::shared_ptr<sqlite3_blob> blob(opened, sqlite3_blob_close);
    sqlite3* handle = m_handle;
    ListStream stream;
    stream.size = sqlite3_blob_bytes(opened);
    // Readers of the two halves of a table read on two threads, through one connection.
    stream.read = [blob, handle, lock = m_lock](qsizetype offset, char* to, qsizetype n) {
        const std::lock_guard<std::mutex> hold(*lock);
        if (sqlite3_blob_read(blob.get(), to, int(n), int(offset)) != SQLITE_OK)
            throw databaseError(QString::fromUtf8(sqlite3_errmsg(handle)), QString());
    };
    return stream;
}

} // namespace dirdesk
