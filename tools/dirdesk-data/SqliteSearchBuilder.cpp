#include "tools/dirdesk-data/SqliteSearchBuilder.h"

#include "data/Error.h"
#include "data/FileIdentity.h"
#include "data/LetterFolding.h"
#include "data/SearchStructures.h"
#include "search/DirectorySearch.h"
#include "tools/dirdesk-data/NameIndexBuilder.h"
#include "tools/dirdesk-data/RankColumnsBuilder.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace dirdesk::tooling {

namespace {

void exec(sqlite3* db, const QString& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw Error(QStringLiteral("Не удалось построить поисковые структуры (%1): %2").arg(sql.left(80), reason));
    }
}

sqlite3_stmt* prepared(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        throw Error(
            QStringLiteral("Не удалось построить поисковые структуры: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    return statement;
}

void insertRow(sqlite3* db, sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        throw Error(
            QStringLiteral("Не удалось построить поисковые структуры: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_reset(statement);
}

// Each list with its first part; the parts after it in the parts table (see SearchStructures.h).
void writeLists(
    sqlite3* db, const QString& listTable, const std::function<void(const NameIndexBuilder::Visit&)>& forEach)
{
    using structures::kListPartBytes;
    exec(db,
        QStringLiteral("CREATE TABLE %1 (gram TEXT PRIMARY KEY, rows INTEGER NOT NULL, phones INTEGER NOT NULL, "
                       "postings BLOB NOT NULL, restarts BLOB);"
                       "CREATE TABLE %2 (gram TEXT NOT NULL, part INTEGER NOT NULL, postings BLOB NOT NULL, "
                       "PRIMARY KEY (gram, part))")
            .arg(listTable, structures::listParts(listTable)));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> insert(
        prepared(db, QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?)").arg(listTable)), sqlite3_finalize);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> insertPart(
        prepared(db, QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?)").arg(structures::listParts(listTable))),
        sqlite3_finalize);
    forEach([&](const QString& gram, const NameIndexBuilder::List& list) {
        const QByteArray text = gram.toUtf8();
        const qsizetype first = std::min(list.postings.size(), kListPartBytes);
        sqlite3_bind_text(insert.get(), 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert.get(), 2, list.rows);
        sqlite3_bind_int64(insert.get(), 3, list.phones);
        sqlite3_bind_blob(insert.get(), 4, list.postings.constData(), int(first), SQLITE_STATIC);
        const QByteArray restarts = encodeRestarts(list.restarts);
        if (restarts.isEmpty())
            sqlite3_bind_null(insert.get(), 5);
        else
            sqlite3_bind_blob(insert.get(), 5, restarts.constData(), int(restarts.size()), SQLITE_TRANSIENT);
        insertRow(db, insert.get());
        for (qsizetype from = first, part = 1; from < list.postings.size(); from += kListPartBytes, ++part) {
            sqlite3_bind_text(insertPart.get(), 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insertPart.get(), 2, part);
            sqlite3_bind_blob(insertPart.get(), 3, list.postings.constData() + from,
                int(std::min(kListPartBytes, list.postings.size() - from)), SQLITE_STATIC);
            insertRow(db, insertPart.get());
        }
    });
}

// The rank columns, built in one pass over the search table in rank order.
void buildRankColumns(sqlite3* db, DirectoryTable table)
{
    using namespace structures;
    const QStringList fields = valueFields(table);
    RankColumnsBuilder builder(fields);
    sqlite3_stmt* read = nullptr;
    const QByteArray select = QStringLiteral("SELECT rank, phones, %1 FROM %2 ORDER BY rank")
                                  .arg(fields.join(QStringLiteral(", ")), searchTable(table))
                                  .toUtf8();
    if (sqlite3_prepare_v2(db, select.constData(), -1, &read, nullptr) != SQLITE_OK)
        throw Error(
            QStringLiteral("Не удалось построить поисковые структуры: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(read, sqlite3_finalize);
    std::vector<std::optional<std::string_view>> values(size_t(fields.size()));
    while (sqlite3_step(read) == SQLITE_ROW) {
        for (int f = 0; f < int(fields.size()); ++f) {
            const int column = f + 2;
            values[size_t(f)] = sqlite3_column_type(read, column) == SQLITE_NULL
                ? std::nullopt
                : std::optional<std::string_view>(
                    std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(read, column)),
                        size_t(sqlite3_column_bytes(read, column))));
        }
        builder.add(sqlite3_column_int64(read, 0), values, sqlite3_column_int64(read, 1));
    }
    writeLists(db, rankColumns(table), [&](const NameIndexBuilder::Visit& v) { builder.forEachColumn(v); });
}

// The name index, built in one pass over the names in rank order.
void buildNameIndex(sqlite3* db, DirectoryTable table)
{
    using namespace structures;
    NameIndexBuilder builder;
    sqlite3_stmt* read = nullptr;
    const QByteArray select = QStringLiteral("SELECT rank, lname, phones FROM %1 WHERE lname IS NOT NULL ORDER BY rank")
                                  .arg(searchTable(table))
                                  .toUtf8();
    if (sqlite3_prepare_v2(db, select.constData(), -1, &read, nullptr) != SQLITE_OK)
        throw Error(
            QStringLiteral("Не удалось построить поисковые структуры: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    while (sqlite3_step(read) == SQLITE_ROW) {
        builder.add(sqlite3_column_int64(read, 0),
            std::string_view(
                reinterpret_cast<const char*>(sqlite3_column_text(read, 1)), size_t(sqlite3_column_bytes(read, 1))),
            sqlite3_column_int64(read, 2));
    }
    sqlite3_finalize(read);
    writeLists(db, namePieces(table), [&](const NameIndexBuilder::Visit& v) { builder.forEachPiece(v); });
    writeLists(db, nameTrigrams(table), [&](const NameIndexBuilder::Visit& v) { builder.forEachTrigram(v); });
}

} // namespace

void buildSqliteSearchStructures(sqlite3* db, DirectoryTable table, YoLetters yo, const BuildProgress& progress)
{
    using namespace structures;
    const QString base = tableName(table);
    const QString search = searchTable(table);
    const bool persons = table == DirectoryTable::Persons;
    auto step = [&](const char* name) {
        if (progress)
            progress(name);
    };

    // The catalogue of a file describes the one table of that file; an older catalogue may lack columns.
    exec(db,
        QStringLiteral("DROP TABLE IF EXISTS %1; DROP TABLE IF EXISTS %2; DROP TABLE IF EXISTS %3; "
                       "DROP TABLE IF EXISTS %4; DROP TABLE IF EXISTS %5; DROP TABLE IF EXISTS %6; "
                       "DROP TABLE IF EXISTS %7; DROP TABLE IF EXISTS %8; DROP TABLE IF EXISTS %9; "
                       "DROP TABLE IF EXISTS %10")
            .arg(search, valuesTable(table), nameTrigrams(table), namePieces(table), metaTable(),
                listParts(nameTrigrams(table)), listParts(namePieces(table)), rankColumns(table),
                listParts(rankColumns(table)), nameWords(table)));

    // The search table: one row per result row, in result order, so that its rowid is the rank and the first
    // rows of any search are its first ranks. Enterprise rows are listed once; phones counts the duplicates
    // that have a phone, so that a count over it equals the count over the table.
    step("search table");
    // The rows numbered in result order, then their places among the names (see namePlaceColumns), written in one
    // go: filled in afterwards, the rows would outgrow their pages.
    auto withPlaces = [&](const QString& columns, const QString& rows) -> QString {
        return u"CREATE TABLE "_s + search + u" (rank INTEGER PRIMARY KEY, "_s + columns
            + u", lpos INTEGER, lphones INTEGER); INSERT INTO "_s + search + u" SELECT *, "_s + namePlaceColumns()
            + u" FROM ("_s + rows + u") ORDER BY rank"_s;
    };
    const QString order = resultOrder(table).join(QStringLiteral(", "));
    // The searched fields as the searches compare them: lowered, or as written for house, flat and phone.
    const auto l = [&](const char* column) { return loweredSql(QLatin1String(column), yo); };
    const auto w = [&](const char* column) { return writtenSql(QLatin1String(column), yo); };
    if (persons) {
        exec(db,
            withPlaces(u"src INTEGER NOT NULL, name TEXT, lname TEXT, lstreet TEXT, lsettlement TEXT, lbody TEXT, "
                       "house TEXT, flat TEXT, phone TEXT, phones INTEGER NOT NULL"_s,
                QStringLiteral("SELECT row_number() OVER (ORDER BY %1, rowid) AS rank, rowid, name, %3 AS lname, "
                               "%4, %5, %6, %7, %8, %9, phone IS NOT NULL AS phones FROM %2")
                    .arg(order, base, l("name"), l("street"), l("settlement"), l("body"), w("house"), w("flat"),
                        w("phone"))));
    } else {
        exec(db,
            withPlaces(u"src INTEGER NOT NULL, name TEXT, lname TEXT, lstreet TEXT, lsettlement TEXT, lcomment TEXT, "
                       "lbody TEXT, house TEXT, flat TEXT, phone TEXT, phones INTEGER NOT NULL"_s,
                QStringLiteral("SELECT row_number() OVER (ORDER BY %1, min(rowid)) AS rank, min(rowid), name, "
                               "%3 AS lname, %4, %5, %6, %7, %8, %9, %10, CASE WHEN phone IS NULL THEN 0 ELSE "
                               "count(*) END AS phones FROM %2 GROUP BY hidden, name, street, house, body, flat, "
                               "phone, settlement, comment")
                    .arg(order, base, l("name"), l("street"), l("settlement"), l("comment"), l("body"), w("house"),
                        w("flat"), w("phone"))));
    }

    step("indexes");
    exec(db, QStringLiteral("CREATE INDEX %1 ON %2 (lname, lpos, lphones, phones)").arg(index(table, "name"), search));
    exec(db,
        QStringLiteral("CREATE INDEX %1 ON %2 (phone%3)")
            .arg(index(table, "phone"), search, persons ? QString() : QStringLiteral(", name")));
    exec(db, QStringLiteral("CREATE INDEX %1 ON %2 (name)").arg(index(table, "written"), search));
    // Streets, settlements and departments drive many searches; house and flat are asked for together.
    // Body and flat alone are never selective enough to drive a search, so they get no index of their own.
    for (const char* field : {"lstreet", "lsettlement", "lcomment"}) {
        if (persons && qstrcmp(field, "lcomment") == 0)
            continue;
        exec(db,
            QStringLiteral("CREATE INDEX %1 ON %2 (%3, phones)")
                .arg(index(table, field), search, QLatin1String(field)));
    }
    exec(db,
        QStringLiteral("CREATE INDEX %1 ON %2 (%3, phones)")
            .arg(index(table, "house"), search, houseIndexColumns().join(u", ")));

    step("values");
    exec(db,
        QStringLiteral("CREATE TABLE %1 (field TEXT NOT NULL, value TEXT NOT NULL, rows INTEGER NOT NULL, "
                       "phones INTEGER NOT NULL, id INTEGER NOT NULL, PRIMARY KEY (field, value)) WITHOUT ROWID")
            .arg(valuesTable(table)));
    // Numbered in the order of their bytes, as the rank columns number them.
    for (const QString& field : valueFields(table)) {
        exec(db,
            QStringLiteral("INSERT INTO %1 SELECT '%2', %2, count(*), sum(phones), row_number() OVER (ORDER BY %2) "
                           "FROM %3 WHERE %2 IS NOT NULL GROUP BY %2")
                .arg(valuesTable(table), field, search));
    }
    exec(db,
        QStringLiteral("CREATE TABLE %1 (word TEXT PRIMARY KEY, rows INTEGER NOT NULL, phones INTEGER NOT NULL) "
                       "WITHOUT ROWID; INSERT INTO %1 SELECT CASE WHEN instr(lname, ' ') > 0 THEN "
                       "substr(lname, 1, instr(lname, ' ') - 1) ELSE lname END, count(*), sum(phones) FROM %2 "
                       "WHERE lname IS NOT NULL GROUP BY 1")
            .arg(nameWords(table), search));
    buildRankColumns(db, table);

    step("name index");
    buildNameIndex(db, table);

    step("catalogue");
    exec(db,
        QStringLiteral("CREATE TABLE %1 (tbl TEXT PRIMARY KEY, format INTEGER NOT NULL, rows INTEGER NOT NULL, "
                       "phones INTEGER NOT NULL, maxrowid INTEGER, fresh INTEGER NOT NULL, stamp TEXT, %2 INTEGER "
                       "NOT NULL)")
            .arg(metaTable(), yoColumn()));
    // The stamp is written once the file is complete (stampSqliteSearchStructures): until then the structures
    // describe no content and are not used.
    exec(db,
        QStringLiteral("INSERT OR REPLACE INTO %1 SELECT '%2', %3, count(*), ifnull(sum(phones), 0), "
                       "(SELECT max(rowid) FROM %2), 1, NULL, %5 FROM %4")
            .arg(metaTable(), base)
            .arg(kFormat)
            .arg(search)
            .arg(yo == YoLetters::Same ? 1 : 0));
    // A change made by hand (an UPDATE in a SQL shell) makes the structures stale; the desk then falls back to
    // plain statements rather than answer from outdated copies.
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        exec(db,
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_stale_%2 AFTER %3 ON %1 BEGIN "
                           "UPDATE %4 SET fresh = 0 WHERE tbl = '%1'; END")
                .arg(base, QString::fromLatin1(event).toLower(), QString::fromLatin1(event), metaTable()));
    }
    exec(db, QStringLiteral("ANALYZE"));
}

} // namespace dirdesk::tooling

namespace dirdesk::tooling {

void stampSqliteSearchStructures(const QString& path, DirectoryTable table)
{
    // SQLite raises the change counter in the file header by one for each transaction that changes the file, so
    // the stamp written by one transaction is the counter that transaction leaves behind; checked afterwards, in
    // case something else wrote to the file meanwhile.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::optional<quint32> before;
        {
            const ReadOnlyFile file(path);
            before = sqliteChangeCounter(file.descriptor());
        }
        if (!before)
            throw Error(QStringLiteral("Не удалось прочитать заголовок файла %1").arg(path));
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
            sqlite3_close(db);
            throw Error(QStringLiteral("Не удалось открыть %1: %2").arg(path, reason));
        }
        try {
            exec(db,
                QStringLiteral("UPDATE %1 SET stamp = '%2' WHERE tbl = '%3'")
                    .arg(structures::metaTable())
                    .arg(quint32(*before + 1))
                    .arg(tableName(table)));
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
        const ReadOnlyFile file(path);
        if (sqliteChangeCounter(file.descriptor()) == quint32(*before + 1))
            return;
    }
    throw Error(QStringLiteral("Файл %1 меняется во время построения поисковых структур").arg(path));
}

} // namespace dirdesk::tooling
