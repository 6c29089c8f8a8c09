#pragma once
// Posting lists of an SQLite file read as streams over their blobs: the list of a common letter is tens of
// megabytes, and copying it whole (SQLite's copy, then the driver's) costs several times the walk over it.

#include "data/NameGrams.h"
#include "data/NameText.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;

namespace dirdesk {

// The native handle of a QSQLITE connection, or null when the driver gives none.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// The lists of one table of the name index (columns gram, postings and restarts, and the parts of long lists
// beside it; see SearchStructures.h) in a schema of the connection.
class SqliteListSource {
public:
    // Throws Error when the driver gives no native handle or the statement cannot be prepared.
    SqliteListSource(const QSqlDatabase& db, const QString& schema, const QString& table);
    // The list of gram, or nothing when no name holds it. The reader holds the blob open until it is destroyed.
    // Throws Error.
    std::optional<PostingListReader> open(const QString& gram);
    // The bytes stored for gram, read a piece at a time; nothing when there is no such row. Throws Error.
    std::optional<ListStream> openBytes(const QString& gram);
    // The names' text stored under piece, with its restarts; nothing when there is no such row. Throws Error.
    std::optional<StoredNameText> openText(const QString& piece);

private:
    std::optional<ListStream> openBytes(const QString& gram, QByteArray* restarts);

    sqlite3* m_handle;
    QByteArray m_schema;
    QByteArray m_table;
    QByteArray m_partsTable;
    QSqlQuery m_rowOf;
    QSqlQuery m_partsOf;
    // Held by every read of a blob: the two walks of a search read on two threads through this one connection.
    std::shared_ptr<std::mutex> m_lock = std::make_shared<std::mutex>();
};

} // namespace dirdesk
