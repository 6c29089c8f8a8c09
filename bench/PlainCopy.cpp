/*
 * Copies one table per file into a fresh SQLite database through a single batch of SQL on its own
 * connection. The target is deleted first, the source is attached beside it, and the connection is
 * closed before the result code is turned into an Error, so a failure leaves no handle open.
 */
#include "bench/PlainCopy.h"

#include "data/Error.h"
#include "data/SqliteEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace dirdesk::bench {

namespace {

// CREATE TABLE AS with WHERE 0 takes over the column names without a row, and no index or key
// comes along. ORDER BY rowid keeps the source's row order.
void copyTable(const QString& source, const QString& target, const QString& table)
{
    // ATTACH on a writable connection would create an empty file where the source is missing.
    if (!QFileInfo(source).isFile())
        throw Error(QStringLiteral("no directory file at ") + source);
    // A table left from an earlier copy would make CREATE TABLE fail.
    QFile::remove(target);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(target).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw Error(QStringLiteral("cannot create ") + target);
    }
    const QByteArray sql
        = QStringLiteral("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; ATTACH DATABASE '%1' AS source; "
                         "BEGIN; CREATE TABLE %2 AS SELECT * FROM source.%2 WHERE 0; "
                         "INSERT INTO %2 SELECT * FROM source.%2 ORDER BY rowid; COMMIT; DETACH DATABASE source; "
                         "PRAGMA journal_mode = DELETE")
              .arg(QString(source).replace(u'\'', u"''"_s), table)
              .toUtf8();
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
    // The text must be copied out before sqlite3_free releases it; on success the pointer is null.
    const QString reason = QString::fromUtf8(message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("cannot copy %1: %2").arg(source, reason));
}

} // namespace

void writePlainCopy(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    copyTable(QDir(from).filePath(SqliteEngine::personsFileName()), QDir(to).filePath(SqliteEngine::personsFileName()),
        QStringLiteral("chast_am"));
    copyTable(QDir(from).filePath(SqliteEngine::enterprisesFileName()),
        QDir(to).filePath(SqliteEngine::enterprisesFileName()), QStringLiteral("firsttable_am"));
}

} // namespace dirdesk::bench
