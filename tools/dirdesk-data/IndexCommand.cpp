/*
 * Rebuilds or measures the search structures of the two table files of a data directory. A rebuild
 * takes the directory lock, copies each file, builds the structures in the copy and renames the
 * copy over the original, so a failed build leaves that table as it was. The tables are swapped
 * one after the other, so an error in the second leaves the first already replaced. Measuring
 * opens the files read-only, takes no lock and prints page totals. Errors travel as exceptions to
 * the command, which turns them into exit statuses.
 */
#include "tools/dirdesk-data/IndexCommand.h"

#include "data/Error.h"
#include "data/LowerCase.h"
#include "data/SqliteEngine.h"
#include "tools/dirdesk-data/DataDirectoryLock.h"
#include "tools/dirdesk-data/SqliteSearchBuilder.h"
#include "tools/dirdesk-data/StepTimes.h"
#include "tools/dirdesk-data/YoOption.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace dirdesk::tooling {

void indexTableFile(const QString& path, DirectoryTable table, FILE* progress, YoLetters yo)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database. A
    // failed open normally still yields a handle, which holds the reason and has to be closed; db
    // stays null only when memory ran out.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    auto fail = [&](const QString& what) {
        // The message is copied first because it belongs to the connection and is gone after the
        // close.
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        throw Error(QStringLiteral("%1 %2: %3").arg(what, path, reason));
    };
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Не удалось открыть"));
    if (registerSqliteFunctions(db) != SQLITE_OK)
        fail(QStringLiteral("Не удалось подключить lower() к"));
    // With no journal and no syncing a crash can ruin the file, so this suits a copy that can be
    // thrown away. A negative cache size counts KiB: 262144 KiB is 256 MiB.
    sqlite3_exec(db,
        "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144; "
        "PRAGMA temp_store = MEMORY",
        nullptr, nullptr, nullptr);
    StepTimes times;
    try {
        buildSqliteSearchStructures(db, table, yo, [&](const char* step) { times.begin(step); });
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    if (progress)
        std::fprintf(progress, "  %s: %s\n", qPrintable(tableName(table)), qPrintable(times.report()));
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    stampSqliteSearchStructures(path, table);
}

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// What the rows and each search structure of a table file take on disk, from SQLite's page statistics.
void printSpace(const QString& path, DirectoryTable table, FILE* out)
{
    sqlite3* db = nullptr;
    const auto fail = [&](const QString& what) {
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        throw Error(QStringLiteral("%1 %2: %3").arg(what, path, reason));
    };
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail(QStringLiteral("Не удалось открыть"));
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT name, sum(pgsize) FROM dbstat GROUP BY name ORDER BY 2 DESC, 1", -1, &stmt, nullptr)
        != SQLITE_OK) {
        fail(QStringLiteral("Эта сборка SQLite не измеряет место в файле (нет таблицы dbstat):"));
    }
    const QString rowsTable = tableName(table);
    qint64 rows = 0;
    qint64 structures = 0;
    QList<std::pair<QString, qint64>> parts;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        const qint64 bytes = sqlite3_column_int64(stmt, 1);
        // The directory's own table, SQLite's catalogue and statistics are the file without the structures.
        const bool ownAutoIndex = name.startsWith(QStringLiteral("sqlite_autoindex_") + rowsTable + u'_')
            && name.mid(rowsTable.size() + 18).toInt() > 0; // sqlite_autoindex_TABLE_N, not another table's
        // The number test tells the table's own index from one of a side table: for a table T,
        // sqlite_autoindex_T_1 leaves "1", while sqlite_autoindex_T_search_1 leaves "search_1",
        // which toInt() reads as 0. The 18 skipped characters are the 17 of the prefix and the
        // underscore after the name.
        if (name == rowsTable || ownAutoIndex || name == u"sqlite_schema" || name == u"sqlite_master"
            || name.startsWith(u"sqlite_stat")) {
            rows += bytes;
            continue;
        }
        structures += bytes;
        parts.append({name, bytes});
    }
    // The loop ends on an error as well as after the last row; finalizing returns the error of the
    // last step, so this tells the two apart. It also has to precede the close, which refuses
    // while a statement is open.
    const int rc = sqlite3_finalize(stmt);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Не удалось измерить"));
    sqlite3_close(db);
    std::fprintf(out, "%s: rows %s, search structures %s (%.1f times the rows)\n", qPrintable(path),
        qPrintable(megabytes(rows)), qPrintable(megabytes(structures)),
        rows > 0 ? double(structures) / double(rows) : 0.0);
    for (const auto& [name, bytes] : parts)
        std::fprintf(out, "  %-48s %10s\n", qPrintable(name), qPrintable(megabytes(bytes)));
}

} // namespace

int runIndexCommand(const QStringList& args, FILE* out, FILE* err)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption statsOption(u"stats"_s, u"print the space each structure takes; build nothing"_s);
    const QCommandLineOption yoOption = yoLettersOption();
    parser.addOptions({statsOption, yoOption});
    // parse() takes the first entry for the program's name, so one is put in front of args.
    const bool parsed = parser.parse(QStringList {u"dirdesk-data index"_s} + args);
    const std::optional<YoLetters> yo = yoLettersGiven(parser, yoOption);
    if (!parsed || parser.positionalArguments().size() != 1 || !yo
        || (parser.isSet(statsOption) && parser.isSet(yoOption))) {
        if (!parsed)
            std::fprintf(err, "dirdesk-data index: %s\n", qPrintable(parser.errorText()));
        else if (!yo)
            std::fprintf(err, "dirdesk-data index: %s\n", yoLettersProblem());
        std::fprintf(err, "usage: dirdesk-data index DIR [--yo same|exact] | index DIR --stats\n");
        return 2;
    }
    const bool stats = parser.isSet(statsOption);
    const QDir dir(parser.positionalArguments().first());
    if (stats) {
        try {
            for (DirectoryTable table : {DirectoryTable::Persons, DirectoryTable::Enterprises}) {
                const QString path
                    = dir.filePath(table == DirectoryTable::Persons ? SqliteEngine::personsFileName()
                                                                    : SqliteEngine::enterprisesFileName());
                if (!QFile::exists(path))
                    throw Error(QStringLiteral("Файл таблицы %1 не найден").arg(path));
                printSpace(path, table, out);
            }
        } catch (const Error& error) {
            std::fprintf(err, "%s\n", error.what());
            return 1;
        }
        return 0;
    }
    try {
        // Lives to the end of the try block and so spans both tables, from the first copy to the
        // last rename.
        const DataDirectoryLock lock(dir.path());
        for (DirectoryTable table : {DirectoryTable::Persons, DirectoryTable::Enterprises}) {
            const QString path = dir.filePath(table == DirectoryTable::Persons ? SqliteEngine::personsFileName()
                                                                               : SqliteEngine::enterprisesFileName());
            if (!QFile::exists(path))
                throw Error(QStringLiteral("Файл таблицы %1 не найден").arg(path));
            const QString aside = path + QStringLiteral(".indexing");
            // QFile::copy never overwrites, so an existing file of that name ends the command
            // here, before the table is touched.
            if (!QFile::copy(path, aside))
                throw Error(QStringLiteral("Не удалось скопировать %1").arg(path));
            try {
                indexTableFile(aside, table, out, *yo);
            } catch (...) {
                QFile::remove(aside);
                throw;
            }
            // QFile::rename would refuse an existing target; on POSIX systems std::rename replaces
            // it in one step, which needs the copy on the same file system, hence beside the
            // original.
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
