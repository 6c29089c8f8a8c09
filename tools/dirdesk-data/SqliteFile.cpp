/*
 * Owns one SQLite connection for writing and turns a failure to open it or run SQL into an Error
 * with the path and SQLite's reason.
 */
#include "tools/dirdesk-data/SqliteFile.h"

#include "data/Error.h"

#include <QFile>

#include <sqlite3.h>

#include <string>

namespace dirdesk::tooling {

SqliteFile::SqliteFile(const QString& path) : m_path(path)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. Its message must be read
        // before closing, and the close is needed here because a throwing constructor never
        // reaches the destructor.
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        close();
        throw Error(QStringLiteral("Не удалось создать файл %1: %2").arg(path, reason));
    }
}

SqliteFile::~SqliteFile()
{
    close();
}

void SqliteFile::close()
{
    if (m_db) {
        // Statements still prepared by a failed load must not keep the file open.
        sqlite3_close_v2(m_db);
        // Makes a repeated close, such as the destructor's, do nothing.
        m_db = nullptr;
    }
}

void SqliteFile::exec(std::string_view sql)
{
    // A string_view may lack the terminating zero that sqlite3_exec needs.
    const std::string text(sql);
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void SqliteFile::fail(const QString& what) const
{
    const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
    throw Error(QStringLiteral("Ошибка записи в файл %1 (%2): %3").arg(m_path, what, reason));
}

} // namespace dirdesk::tooling
