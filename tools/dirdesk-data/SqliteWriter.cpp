/*
 * Loads directory tables into new SQLite files next to the ones in use and swaps them in by
 * rename. For a table the caller runs beginTable, then addFields once per row, then endTable,
 * which sorts the rows if asked, builds and stamps the search structures and flushes the file.
 * commit comes after the last endTable and puts the new files under their final names. Until then
 * the work sits in ".loading" files listed in m_pending, which the destructor deletes if commit
 * was not reached. The directory lock is held for the writer's whole life.
 */
#include "tools/dirdesk-data/DirectoryWriter.h"

#include "data/Error.h"
#include "data/SqliteEngine.h"
#include "search/DirectorySearch.h"
#include "tools/dirdesk-data/DataDirectoryLock.h"
#include "tools/dirdesk-data/Progress.h"
#include "tools/dirdesk-data/SearchStructures.h"
#include "tools/dirdesk-data/SqliteFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace dirdesk::tooling {

namespace {

// Flushes a file (or a directory entry) to the disk, so that after a rename a crash cannot leave the new
// name pointing at pages that were never written.
void syncPath(const QString& path)
{
    // Read access is enough for fsync, and it is the one mode in which a directory can be opened;
    // commit passes the data directory itself.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

class SqliteWriter : public DirectoryWriter {
public:
    // Without options.structures or options.progress the writer falls back to the default
    // structures and its own m_silent. m_progress may therefore point into this object, which must
    // stay at the address it was built at; openSqliteWriter keeps it on the heap.
    SqliteWriter(QString dataDir, const WriterOptions& options)
        : m_dataDir(std::move(dataDir)),
          m_structures(options.structures ? options.structures : defaultSearchStructures()),
          m_progress(options.progress ? options.progress : &m_silent),
          m_inResultOrder(options.rowsInResultOrder)
    {
        if (!QDir().mkpath(m_dataDir))
            throw Error(QStringLiteral("Не удалось создать каталог данных %1").arg(m_dataDir));
        // Taken after mkpath, since a fresh data directory does not exist before that.
        m_lock.emplace(m_dataDir);
    }

    ~SqliteWriter() override
    {
        // The file is closed before it is deleted. After a successful commit the list is empty and
        // the loop has nothing to remove.
        closeTable();
        for (const Pending& pending : m_pending)
            QFile::remove(pending.temporary);
    }

    void beginTable(DirectoryTable table) override
    {
        // Drops what an unfinished table left open, so that m_insert and m_file refer to one table
        // at a time.
        closeTable();
        m_table = table;
        const QString final = QDir(m_dataDir).filePath(
            table == DirectoryTable::Persons ? SqliteEngine::personsFileName() : SqliteEngine::enterprisesFileName());
        const QString temporary = final + QStringLiteral(".loading");
        // Listed before the file is opened, so that a failure in any later step still leaves its
        // name for the destructor to delete.
        m_pending.push_back(Pending {temporary, final});
        m_file = std::make_unique<SqliteFile>(temporary);
        // Nothing here needs to survive a crash before commit: the old file stays in place until the rename.
        m_file->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;"
                     "PRAGMA cache_size = -262144; PRAGMA temp_store = MEMORY");
        const QStringList& columns = directoryColumns(table);
        QStringList defs;
        for (const QString& column : columns)
            defs << column + QStringLiteral(" TEXT");
        // Columns a and b give "a TEXT, b TEXT". The list is kept because endTable creates the
        // sorted table with the same columns.
        m_columns = defs.join(QStringLiteral(", "));
        m_file->exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(arrivingTable(), m_columns).toUtf8().toStdString());
        // One transaction spans all rows up to the COMMIT in endTable; otherwise each INSERT would
        // be a transaction of its own.
        m_file->exec("BEGIN");
        const QStringList marks(columns.size(), QStringLiteral("?"));
        const QByteArray insert = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                      .arg(arrivingTable(), marks.join(QStringLiteral(", ")))
                                      .toUtf8();
        if (sqlite3_prepare_v3(m_file->handle(), insert.constData(), -1, SQLITE_PREPARE_PERSISTENT, &m_insert, nullptr)
            != SQLITE_OK) {
            m_file->fail(QStringLiteral("INSERT"));
        }
        m_width = int(columns.size());
    }

    void addFields(std::span<const Field> fields) override
    {
        // m_width is also the number of parameters in m_insert, so a row of another length is
        // refused before anything is bound.
        if (int(fields.size()) != m_width)
            throw Error(QStringLiteral("Строка для %1: %2 полей вместо %3")
                            .arg(tableName(m_table))
                            .arg(fields.size())
                            .arg(m_width));
        for (int i = 0; i < m_width; ++i) {
            const Field& field = fields[size_t(i)];
            if (!field) {
                sqlite3_bind_null(m_insert, i + 1);
            } else {
                // "" (not a null pointer) keeps an empty text apart from an absent value.
                const char* data = field->empty() ? "" : field->data();
                // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the caller's
                // bytes must stay valid until the step below. Parameters count from 1: the fields
                // A, absent, "" bind text to 1, NULL to 2 and an empty text to 3. Each row binds
                // every parameter again, so no old pointer is read.
                sqlite3_bind_text(m_insert, i + 1, data, int(field->size()), SQLITE_STATIC);
            }
        }
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            m_file->fail(QStringLiteral("INSERT"));
        // A statement that has been stepped takes new bindings only after a reset.
        sqlite3_reset(m_insert);
    }

    void endTable() override
    {
        // The INSERT names the arriving table, which is dropped below when rows are sorted, so it
        // is finalized first.
        finalizeInsert();
        m_file->exec("COMMIT");
        if (m_inResultOrder) {
            m_progress->begin(tableName(m_table) + QStringLiteral(" rows in result order"), 0);
            QElapsedTimer sorting;
            sorting.start();
            // The rowid as last sort key keeps rows with equal keys as they came: arrivals 5 and 9
            // with the same keys stay in that order. The copy, the drop and the new table form one
            // transaction.
            m_file->exec(
                QStringLiteral("BEGIN; CREATE TABLE %1 (%2); INSERT INTO %1 SELECT * FROM %3 ORDER BY %4, rowid; "
                               "DROP TABLE %3; COMMIT")
                    .arg(
                        tableName(m_table), m_columns, arrivingTable(), resultOrder(m_table).join(QStringLiteral(", ")))
                    .toUtf8()
                    .toStdString());
            m_progress->end();
            m_progress->note(QStringLiteral("%1: rows in result order %2 s")
                                 .arg(tableName(m_table))
                                 .arg(double(sorting.elapsed()) / 1000.0, 0, 'f', 1));
        }
        m_structures->buildSqlite(*m_file, m_table, *m_progress);
        // Readers open the files read-only; a rollback journal (not WAL) lets them do that without write access.
        m_file->exec("PRAGMA journal_mode = DELETE");
        // Stamping takes the path of a closed file, so the connection goes first. The flush comes
        // last because the stamp still belongs to the content that must reach the disk before the
        // rename.
        closeTable();
        m_structures->stampSqlite(m_pending.back().temporary, m_table);
        syncPath(m_pending.back().temporary);
    }

    // Renames whatever is pending, so it must not be called after a beginTable whose endTable did
    // not complete.
    void commit() override
    {
        closeTable();
        for (const Pending& pending : m_pending) {
            // rename replaces an existing file in one step: someone opening the name gets the old
            // file or the new one, and a reader that has the old one open keeps it.
            if (std::rename(
                    QFile::encodeName(pending.temporary).constData(), QFile::encodeName(pending.final).constData())
                != 0) {
                throw Error(QStringLiteral("Не удалось заменить файл %1").arg(pending.final));
            }
        }
        m_pending.clear();
        // The contents were flushed in endTable; this flushes the directory entries, so that the
        // new names last as well.
        syncPath(m_dataDir);
    }

private:
    // Both names lie in the data directory, so the rename does not have to cross file systems.
    struct Pending {
        QString temporary;
        QString final;
    };

    // Where the rows go as they come: the table itself, or a table they are copied from in result order.
    QString arrivingTable() const
    {
        return m_inResultOrder ? tableName(m_table) + QStringLiteral("_arriving") : tableName(m_table);
    }

    void finalizeInsert()
    {
        if (m_insert) {
            sqlite3_finalize(m_insert);
            m_insert = nullptr;
        }
    }

    // The statement belongs to the connection in m_file and must be finalized before that is
    // closed. Calling this with nothing open does nothing.
    void closeTable()
    {
        finalizeInsert();
        m_file.reset();
    }

    std::optional<DataDirectoryLock> m_lock; // first: released only after everything else let go
    QString m_dataDir;
    std::shared_ptr<SearchStructures> m_structures;
    Progress m_silent {stderr, false};
    Progress* m_progress;
    DirectoryTable m_table = DirectoryTable::Persons;
    bool m_inResultOrder;
    QString m_columns; // of the table being written, as CREATE TABLE lists them
    int m_width = 0;
    std::unique_ptr<SqliteFile> m_file;
    sqlite3_stmt* m_insert = nullptr;
    // One entry per beginTable since the last commit; the last entry is the table in work, which
    // endTable relies on.
    std::vector<Pending> m_pending;
};

} // namespace

std::unique_ptr<DirectoryWriter> openSqliteWriter(const QString& dataDir, const WriterOptions& options)
{
    return std::make_unique<SqliteWriter>(dataDir, options);
}

} // namespace dirdesk::tooling
