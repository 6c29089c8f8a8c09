/*
 * Reads the byte lists of the search index out of SQLite blobs piece by piece. SqliteListSource
 * looks up a gram's row, checks the rows of its further parts and returns a ListStream whose read
 * function maps an offset to a part and copies the bytes; open() and openText() add the decoded
 * restarts. Streams of one source share its connection and its lock, and the connection has to
 * stay open while a stream is still read.
 */
#include "data/SqliteLists.h"

#include "data/Error.h"
#include "data/SearchStructures.h"
#include "data/SqlExecution.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace dirdesk {

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // The QVariant holds the sqlite3* itself, so constData() points at a pointer. The type name is
    // checked first because another driver's handle must not be read as one; callers get null
    // then.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

namespace {

struct BlobCloser {
    void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};
using Blob = std::unique_ptr<sqlite3_blob, BlobCloser>;

[[noreturn]] void partsDamaged()
{
    throw Error(QStringLiteral("Поисковые структуры повреждены: части списка строк не сходятся"));
}

// The bytes of one list: the first part in the list table, the others in its parts table, each part's blob
// opened when the reading reaches it.
class StoredList {
public:
    StoredList(sqlite3* handle, QByteArray schema, QByteArray table, QByteArray partsTable, sqlite3_int64 firstRow,
        std::vector<sqlite3_int64> partRows)
        : m_handle(handle),
          m_schema(std::move(schema)),
          m_table(std::move(table)),
          m_partsTable(std::move(partsTable)),
          m_partRows(std::move(partRows))
    {
        m_first = open(m_table, firstRow);
    }

    void read(qsizetype offset, char* to, qsizetype n)
    {
        while (n > 0) {
            // Offsets run through the list as if it were one blob. If a part held 1000 bytes, 300
            // bytes from offset 900 would be 100 from part 0 at 900, then 200 from part 1 at 0.
            const qsizetype part = offset / structures::kListPartBytes;
            const qsizetype within = offset % structures::kListPartBytes;
            const qsizetype here = std::min(n, structures::kListPartBytes - within);
            sqlite3_blob* blob = m_first.get();
            if (part > 0) {
                if (size_t(part) > m_partRows.size())
                    partsDamaged();
                moveTo(part);
                blob = m_parts.get();
            }
            // SQLite refuses a read past the end of a blob, so asking for more than a short last
            // part holds raises an error instead of returning fewer bytes.
            if (sqlite3_blob_read(blob, to, int(here), int(within)) != SQLITE_OK)
                failed();
            offset += here;
            to += here;
            n -= here;
        }
    }

private:
    [[noreturn]] void failed() const { throw databaseError(QString::fromUtf8(sqlite3_errmsg(m_handle)), QString()); }

    Blob open(const QByteArray& table, sqlite3_int64 row) const
    {
        sqlite3_blob* opened = nullptr;
        const char* schema = m_schema.isEmpty() ? "main" : m_schema.constData();
        // The 0 asks for reading only. The handle is wrapped before rc is tested, so it is
        // released when failed() throws.
        const int rc = sqlite3_blob_open(m_handle, schema, table.constData(), "postings", row, 0, &opened);
        Blob blob(opened);
        if (rc != SQLITE_OK)
            failed();
        return blob;
    }

    void moveTo(qsizetype part)
    {
        if (part == m_partOpen)
            return;
        const sqlite3_int64 row = m_partRows[size_t(part - 1)];
        // One handle serves parts 1 and up: reopening moves it to another row of the same table
        // without the cost of a new open.
        if (!m_parts) {
            m_parts = open(m_partsTable, row);
        } else if (sqlite3_blob_reopen(m_parts.get(), row) != SQLITE_OK) {
            // SQLite leaves the handle aborted after a failed reopen; dropping it and clearing
            // m_partOpen makes the next read open the part afresh.
            m_parts.reset();
            m_partOpen = 0;
            failed();
        }
        m_partOpen = part;
    }

    sqlite3* m_handle;
    QByteArray m_schema;
    QByteArray m_table;
    QByteArray m_partsTable;
    std::vector<sqlite3_int64> m_partRows; // of parts 1, 2, ...
    Blob m_first;
    Blob m_parts;
    qsizetype m_partOpen = 0;
};

} // namespace

SqliteListSource::SqliteListSource(const QSqlDatabase& db, const QString& schema, const QString& table)
    : m_handle(sqliteHandle(db)),
      m_schema(schema.toUtf8()),
      m_table(table.toUtf8()),
      m_partsTable(structures::listParts(table).toUtf8()),
      m_rowOf(db),
      m_partsOf(db)
{
    if (!m_handle)
        throw Error(QStringLiteral("Драйвер SQLite не даёт прочитать списки строк поискового указателя"));
    m_rowOf.setForwardOnly(true);
    m_partsOf.setForwardOnly(true);
    const QString qualified = schema.isEmpty() ? table : schema + u'.' + table;
    if (!m_rowOf.prepare(
            QStringLiteral("SELECT rowid, restarts, length(postings) FROM %1 WHERE gram = ?").arg(qualified)))
        throw databaseError(m_rowOf.lastError());
    if (!m_partsOf.prepare(QStringLiteral("SELECT part, rowid, length(postings) FROM %1 WHERE gram = ? ORDER BY part")
                               .arg(structures::listParts(qualified))))
        throw databaseError(m_partsOf.lastError());
}

std::optional<PostingListReader> SqliteListSource::open(const QString& gram)
{
    QByteArray restarts;
    std::optional<ListStream> stream = openBytes(gram, &restarts);
    if (!stream)
        return std::nullopt;
    PostingListReader reader(std::move(*stream));
    // The stream has been moved into the reader by now, so the length is asked of the reader.
    reader.setRestarts(decodeRestarts(restarts, reader.bytes()));
    return reader;
}

std::optional<ListStream> SqliteListSource::openBytes(const QString& gram)
{
    return openBytes(gram, nullptr);
}

std::optional<StoredNameText> SqliteListSource::openText(const QString& piece)
{
    QByteArray restarts;
    std::optional<ListStream> stream = openBytes(piece, &restarts);
    if (!stream)
        return std::nullopt;
    StoredNameText text {std::move(*stream), {}};
    text.restarts = decodeRestarts(restarts, text.stream.size);
    return text;
}

std::optional<ListStream> SqliteListSource::openBytes(const QString& gram, QByteArray* restarts)
{
    m_rowOf.addBindValue(gram);
    if (!m_rowOf.exec())
        throw databaseError(m_rowOf.lastError());
    // No row means the gram has no list, which is a result and not an error.
    if (!m_rowOf.next())
        return std::nullopt;
    const sqlite3_int64 row = m_rowOf.value(0).toLongLong();
    if (restarts)
        *restarts = m_rowOf.value(1).toByteArray();
    ListStream stream;
    stream.size = m_rowOf.value(2).toLongLong();
    m_rowOf.finish();

    // Only a list whose first part is full has more parts; each of them is full but the last.
    std::vector<sqlite3_int64> partRows;
    if (stream.size == structures::kListPartBytes) {
        m_partsOf.addBindValue(gram);
        if (!m_partsOf.exec())
            throw databaseError(m_partsOf.lastError());
        qsizetype lastBytes = structures::kListPartBytes;
        while (m_partsOf.next()) {
            const qsizetype bytes = m_partsOf.value(2).toLongLong();
            // Part numbers must run 1, 2, 3 without gaps, and a part may follow only a full one.
            // With parts 1 and 3, the second row meets partRows.size() + 1 = 2 and is rejected; so
            // are sizes of zero or above a full part.
            if (m_partsOf.value(0).toLongLong() != qint64(partRows.size()) + 1
                || lastBytes != structures::kListPartBytes || bytes < 1 || bytes > structures::kListPartBytes)
                partsDamaged();
            partRows.push_back(m_partsOf.value(1).toLongLong());
            stream.size += bytes;
            lastBytes = bytes;
        }
        m_partsOf.finish();
    }

    const auto list = std::make_shared<StoredList>(m_handle, m_schema, m_table, m_partsTable, row, std::move(partRows));
    // Readers of the two halves of a table read on two threads, through one connection.
    stream.read = [list, lock = m_lock](qsizetype offset, char* to, qsizetype n) {
        // Held for the whole read, so that no other stream of this source uses the connection
        // between moveTo() and the blob read.
        const std::lock_guard<std::mutex> hold(*lock);
        list->read(offset, to, n);
    };
    return stream;
}

} // namespace dirdesk
