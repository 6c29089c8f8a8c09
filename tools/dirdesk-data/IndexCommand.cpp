#include "tools/dirdesk-data/IndexCommand.h"

#include "data/Error.h"
#include "data/LowerCase.h"
#include "data/SqliteEngine.h"
#include "tools/dirdesk-data/DataDirectoryLock.h"
#include "tools/dirdesk-data/SqliteSearchBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>

namespace dirdesk::tooling {

void indexTableFile(const QString& path, DirectoryTable table, FILE* progress)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    auto fail = [&](const QString& what) {
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        throw Error(QStringLiteral("%1 %2: %3").arg(what, path, reason));
    };
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Не удалось открыть"));
    if (registerSqliteFunctions(db) != SQLITE_OK)
        fail(QStringLiteral("Не удалось подключить lower() к"));
    sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144; "
                     "PRAGMA temp_store = MEMORY",
                 nullptr, nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    try {
        buildSqliteSearchStructures(db, table, [&](const char* step) {
            if (progress)
                std::fprintf(progress, "  %s: %s (%.1f s)\n", qPrintable(tableName(table)), step,
                             double(timer.elapsed()) / 1000.0);
        });
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    stampSqliteSearchStructures(path, table);
}

int runIndexCommand(const QStringList& args, FILE* out, FILE* err)
{
    if (args.size() != 1) {
        std::fprintf(err, "usage: dirdesk-data index DIR\n");
        return 2;
    }
    const QDir dir(args.first());
    try {
        const DataDirectoryLock lock(dir.path());
        for (DirectoryTable table : {DirectoryTable::Persons, DirectoryTable::Enterprises}) {
            const QString path = dir.filePath(table == DirectoryTable::Persons ? SqliteEngine::personsFileName()
                                                                                : SqliteEngine::enterprisesFileName());
            if (!QFile::exists(path))
                throw Error(QStringLiteral("Файл таблицы %1 не найден").arg(path));
            const QString aside = path + QStringLiteral(".indexing");
            if (!QFile::copy(path, aside))
                throw Error(QStringLiteral("Не удалось скопировать %1").arg(path));
            try {
                indexTableFile(aside, table, out);
            } catch (...) {
                QFile::remove(aside);
                throw;
            }
            if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) != 0)
                throw Error(QStringLiteral("Не удалось заменить файл %1").arg(path));
        }
    } catch (const Error& error) {
        std::fprintf(err, "%s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace dirdesk::tooling
