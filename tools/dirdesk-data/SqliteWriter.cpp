#include "tools/dirdesk-data/DirectoryWriter.h"

#include "data/Error.h"
#include "data/SqliteEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace dirdesk::tooling {

namespace {

class SqliteWriter : public DirectoryWriter {
public:
    explicit SqliteWriter(QString dataDir) : m_dataDir(std::move(dataDir))
    {
        if (!QDir().mkpath(m_dataDir))
            throw Error(QStringLiteral("Не удалось создать каталог данных %1").arg(m_dataDir));
    }

    ~SqliteWriter() override
    {
        closeTable();
        for (const Pending& pending : m_pending)
            QFile::remove(pending.temporary);
    }

    void beginTable(DirectoryTable table) override
    {
        closeTable();
        m_table = table;
        const QString final = QDir(m_dataDir).filePath(table == DirectoryTable::Persons
                                                           ? SqliteEngine::personsFileName()
                                                           : SqliteEngine::enterprisesFileName());
        const QString temporary = final + QStringLiteral(".loading");
        QFile::remove(temporary);
        m_pending.push_back(Pending{temporary, final});
        if (sqlite3_open_v2(QFile::encodeName(temporary).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            fail(QStringLiteral("Не удалось создать файл %1").arg(temporary));
        }
        exec("PRAGMA journal_mode = OFF");
        exec("PRAGMA synchronous = OFF");
        exec("PRAGMA page_size = 4096");
        const QStringList& columns = directoryColumns(table);
        QStringList defs;
        for (const QString& column : columns)
            defs << column + QStringLiteral(" TEXT");
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName(table), defs.join(QStringLiteral(", "))).toUtf8());
        exec("BEGIN");
        QStringList marks(columns.size(), QStringLiteral("?"));
        const QByteArray insert = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                      .arg(tableName(table), marks.join(QStringLiteral(", ")))
                                      .toUtf8();
        if (sqlite3_prepare_v2(m_db, insert.constData(), -1, &m_insert, nullptr) != SQLITE_OK)
            fail(QStringLiteral("Не удалось подготовить запись в %1").arg(tableName(table)));
    }

    void addRow(const Row& row) override
    {
        for (int i = 0; i < row.size(); ++i) {
            if (row[i].isNull()) {
                sqlite3_bind_null(m_insert, i + 1);
            } else {
                const QByteArray text = row[i].toString().toUtf8();
                sqlite3_bind_text(m_insert, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            fail(QStringLiteral("Не удалось записать строку в %1").arg(tableName(m_table)));
        sqlite3_reset(m_insert);
    }

    void endTable() override
    {
        exec("COMMIT");
        // Readers open the files read-only; a rollback journal (not WAL) lets them do that without write access.
        exec("PRAGMA journal_mode = DELETE");
        closeTable();
    }

    void commit() override
    {
        closeTable();
        for (const Pending& pending : m_pending) {
            if (std::rename(QFile::encodeName(pending.temporary).constData(),
                            QFile::encodeName(pending.final).constData()) != 0) {
                throw Error(QStringLiteral("Не удалось заменить файл %1").arg(pending.final));
            }
        }
        m_pending.clear();
    }

private:
    struct Pending {
        QString temporary;
        QString final;
    };

    void exec(const QByteArray& sql)
    {
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sql));
    }

    [[noreturn]] void fail(const QString& what)
    {
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        throw Error(what + QStringLiteral(": ") + reason);
    }

    void closeTable()
    {
        if (m_insert) {
            sqlite3_finalize(m_insert);
            m_insert = nullptr;
        }
        if (m_db) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }

    QString m_dataDir;
    DirectoryTable m_table = DirectoryTable::Persons;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    std::vector<Pending> m_pending;
};

} // namespace

std::unique_ptr<DirectoryWriter> openSqliteWriter(const QString& dataDir)
{
    return std::make_unique<SqliteWriter>(dataDir);
}

} // namespace dirdesk::tooling
