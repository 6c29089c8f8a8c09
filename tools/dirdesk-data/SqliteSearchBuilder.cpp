#include "tools/dirdesk-data/SqliteSearchBuilder.h"

#include "data/Error.h"
#include "data/NameGrams.h"
#include "data/SearchStructures.h"

#include <QByteArray>

#include <unordered_map>

#include <sqlite3.h>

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

QString fieldsSearchedByValue(DirectoryTable table)
{
    return table == DirectoryTable::Persons ? QStringLiteral("lstreet lsettlement lbody house flat")
                                            : QStringLiteral("lstreet lsettlement lcomment lbody house flat");
}

// Decodes UTF-8 into code points; bytes that are not UTF-8 stand for themselves.
void codePoints(const unsigned char* p, int n, std::vector<char32_t>& out)
{
    out.clear();
    const unsigned char* end = p + n;
    while (p < end) {
        const unsigned char b = *p;
        if (b >= 0xC0 && b < 0xE0 && end - p >= 2) {
            out.push_back(char32_t((b & 0x1F) << 6 | (p[1] & 0x3F)));
            p += 2;
        } else if (b >= 0xE0 && b < 0xF0 && end - p >= 3) {
            out.push_back(char32_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)));
            p += 3;
        } else if (b >= 0xF0 && end - p >= 4) {
            out.push_back(char32_t((b & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F)));
            p += 4;
        } else {
            out.push_back(b);
            ++p;
        }
    }
}

template <typename Lists, typename Name>
void writeLists(sqlite3* db, const QString& listTable, const Lists& lists, Name name)
{
    exec(db, QStringLiteral("CREATE TABLE %1 (gram TEXT PRIMARY KEY, rows INTEGER NOT NULL, phones INTEGER NOT NULL, "
                            "postings BLOB NOT NULL)")
                 .arg(listTable));
    sqlite3_stmt* insert = nullptr;
    const QByteArray sql = QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?)").arg(listTable).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("Не удалось построить поисковые структуры: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    for (const auto& [key, list] : lists) {
        const QByteArray gram = name(key).toUtf8();
        sqlite3_bind_text(insert, 1, gram.constData(), int(gram.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, list.rows);
        sqlite3_bind_int64(insert, 3, list.phones);
        sqlite3_bind_blob(insert, 4, list.postings.constData(), int(list.postings.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            sqlite3_finalize(insert);
            throw Error(QStringLiteral("Не удалось построить поисковые структуры: ") + QString::fromUtf8(sqlite3_errmsg(db)));
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// The posting lists of the letters, pairs and runs of three letters of the names, built in one pass in rank
// order.
void buildNamePieces(sqlite3* db, DirectoryTable table)
{
    using namespace structures;
    struct List {
        QByteArray postings;
        qint64 lastRank = 0;
        qint64 rows = 0;
        qint64 phones = 0;
    };
    // A piece is one or two code points packed into one key; 0x200000 marks a missing second one. A trigram
    // packs three code points of 21 bits each.
    std::unordered_map<quint64, List> lists;
    std::unordered_map<quint64, List> trigrams;
    std::vector<std::pair<quint64, int>> starts;
    sqlite3_stmt* read = nullptr;
    const QByteArray select =
        QStringLiteral("SELECT rank, lname, phones FROM %1 WHERE lname IS NOT NULL ORDER BY rank").arg(searchTable(table)).toUtf8();
    if (sqlite3_prepare_v2(db, select.constData(), -1, &read, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("Не удалось построить поисковые структуры: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    std::vector<char32_t> cps;
    std::vector<quint64> keys;
    while (sqlite3_step(read) == SQLITE_ROW) {
        const qint64 rank = sqlite3_column_int64(read, 0);
        codePoints(sqlite3_column_text(read, 1), sqlite3_column_bytes(read, 1), cps);
        const qint64 phones = sqlite3_column_int64(read, 2);
        keys.clear();
        for (size_t i = 0; i < cps.size(); ++i) {
            keys.push_back(quint64(cps[i]) << 22 | 0x200000);
            if (i + 1 < cps.size())
                keys.push_back(quint64(cps[i]) << 22 | quint64(cps[i + 1]));
        }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (quint64 key : keys) {
            List& list = lists[key];
            appendPosting(list.postings, list.lastRank, Posting{rank, phones});
            list.lastRank = rank;
            ++list.rows;
            list.phones += phones;
        }
        starts.clear();
        for (size_t i = 0; i + 3 <= cps.size(); ++i)
            starts.emplace_back(quint64(cps[i]) << 42 | quint64(cps[i + 1]) << 21 | quint64(cps[i + 2]), int(i));
        std::sort(starts.begin(), starts.end());
        std::vector<int> positions;
        for (size_t i = 0; i < starts.size();) {
            const quint64 key = starts[i].first;
            positions.clear();
            for (; i < starts.size() && starts[i].first == key; ++i)
                positions.push_back(starts[i].second);
            List& list = trigrams[key];
            appendPositions(list.postings, list.lastRank, Posting{rank, phones}, positions);
            list.lastRank = rank;
            ++list.rows;
            list.phones += phones;
        }
    }
    sqlite3_finalize(read);
    writeLists(db, namePieces(table), lists, [](quint64 key) {
        const char32_t both[] = {char32_t(key >> 22), char32_t(key & 0x3FFFFF)};
        return QString::fromUcs4(both, both[1] == 0x200000 ? 1 : 2);
    });
    writeLists(db, nameTrigrams(table), trigrams, [](quint64 key) {
        const char32_t three[] = {char32_t(key >> 42), char32_t((key >> 21) & 0x1FFFFF), char32_t(key & 0x1FFFFF)};
        return QString::fromUcs4(three, 3);
    });
}

} // namespace

void buildSqliteSearchStructures(sqlite3* db, DirectoryTable table, const BuildProgress& progress)
{
    using namespace structures;
    const QString base = tableName(table);
    const QString search = searchTable(table);
    const bool persons = table == DirectoryTable::Persons;
    auto step = [&](const char* name) {
        if (progress)
            progress(name);
    };

    exec(db, QStringLiteral("DROP TABLE IF EXISTS %1; DROP TABLE IF EXISTS %2; DROP TABLE IF EXISTS %3; "
                            "DROP TABLE IF EXISTS %4")
                 .arg(search, valuesTable(table), nameTrigrams(table), namePieces(table)));

    // The search table: one row per result row, in result order, so that its rowid is the rank and the first
    // rows of any search are its first ranks. Enterprise rows are listed once; phones counts the duplicates
    // that have a phone, so that a count over it equals the count over the table.
    step("search table");
    if (persons) {
        exec(db, QStringLiteral(
                     "CREATE TABLE %1 (rank INTEGER PRIMARY KEY, src INTEGER NOT NULL, lname TEXT, lstreet TEXT, "
                     "lsettlement TEXT, lbody TEXT, house TEXT, flat TEXT, phone TEXT, phones INTEGER NOT NULL);"
                     "INSERT INTO %1 (src, lname, lstreet, lsettlement, lbody, house, flat, phone, phones) "
                     "SELECT rowid, lower(name), lower(street), lower(settlement), lower(body), house, flat, phone, "
                     "phone IS NOT NULL FROM %2 ORDER BY name, settlement, street, house, body, flat, rowid")
                     .arg(search, base));
    } else {
        exec(db, QStringLiteral(
                     "CREATE TABLE %1 (rank INTEGER PRIMARY KEY, src INTEGER NOT NULL, name TEXT, lname TEXT, "
                     "lstreet TEXT, lsettlement TEXT, lcomment TEXT, lbody TEXT, house TEXT, flat TEXT, phone TEXT, "
                     "phones INTEGER NOT NULL);"
                     "INSERT INTO %1 (src, name, lname, lstreet, lsettlement, lcomment, lbody, house, flat, phone, "
                     "phones) SELECT min(rowid), name, lower(name), lower(street), lower(settlement), lower(comment), "
                     "lower(body), house, flat, phone, CASE WHEN phone IS NULL THEN 0 ELSE count(*) END FROM %2 "
                     "GROUP BY hidden, name, street, house, body, flat, phone, settlement, comment "
                     "ORDER BY name, settlement, street, house, body, phone, min(rowid)")
                     .arg(search, base));
    }

    step("indexes");
    exec(db, QStringLiteral("CREATE INDEX %1 ON %2 (lname, phones)").arg(index(table, "name"), search));
    exec(db, QStringLiteral("CREATE INDEX %1 ON %2 (phone%3)").arg(index(table, "phone"), search,
                                                                    persons ? QString() : QStringLiteral(", name")));
    if (!persons)
        exec(db, QStringLiteral("CREATE INDEX %1 ON %2 (name)").arg(index(table, "owner"), search));
    // Streets, settlements and departments drive many searches; house and flat are asked for together.
    // Body and flat alone are never selective enough to drive a search, so they get no index of their own.
    for (const char* field : {"lstreet", "lsettlement", "lcomment"}) {
        if (persons && qstrcmp(field, "lcomment") == 0)
            continue;
        exec(db, QStringLiteral("CREATE INDEX %1 ON %2 (%3, phones)")
                     .arg(index(table, field), search, QLatin1String(field)));
    }
    exec(db, QStringLiteral("CREATE INDEX %1 ON %2 (house, flat, phones)").arg(index(table, "house"), search));

    step("values");
    exec(db, QStringLiteral("CREATE TABLE %1 (field TEXT NOT NULL, value TEXT NOT NULL, rows INTEGER NOT NULL, "
                            "phones INTEGER NOT NULL, PRIMARY KEY (field, value)) WITHOUT ROWID")
                 .arg(valuesTable(table)));
    for (const QString& field : fieldsSearchedByValue(table).split(QLatin1Char(' '))) {
        exec(db, QStringLiteral("INSERT INTO %1 SELECT '%2', %2, count(*), sum(phones) FROM %3 "
                                "WHERE %2 IS NOT NULL GROUP BY %2")
                     .arg(valuesTable(table), field, search));
    }

    step("name pieces");
    buildNamePieces(db, table);

    step("catalogue");
    exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tbl TEXT PRIMARY KEY, format INTEGER NOT NULL, "
                            "rows INTEGER NOT NULL, phones INTEGER NOT NULL, maxrowid INTEGER, fresh INTEGER NOT NULL)")
                 .arg(metaTable()));
    exec(db, QStringLiteral("INSERT OR REPLACE INTO %1 SELECT '%2', %3, count(*), ifnull(sum(phones), 0), "
                            "(SELECT max(rowid) FROM %2), 1 FROM %4")
                 .arg(metaTable(), base)
                 .arg(kFormat)
                 .arg(search));
    // A change made by hand (an UPDATE in a SQL shell) makes the structures stale; the desk then falls back to
    // plain statements rather than answer from outdated copies.
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        exec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_stale_%2 AFTER %3 ON %1 BEGIN "
                                "UPDATE %4 SET fresh = 0 WHERE tbl = '%1'; END")
                     .arg(base, QString::fromLatin1(event).toLower(), QString::fromLatin1(event), metaTable()));
    }
    exec(db, QStringLiteral("ANALYZE"));
}

} // namespace dirdesk::tooling
