/*
 * Derives what searches in PostgreSQL read from one freshly loaded table. SQL first turns the
 * loading table into a search table whose rows are numbered in result order; the indexes, distinct
 * values and first words are then made from it by statements. The rank columns and the name index
 * are gathered in memory instead: a COPY streams the rows out in rank order to a builder, and
 * writeLists sends the finished lists back with another COPY. The catalogue row and the triggers
 * come last, when the tables they describe are filled.
 */
#include "tools/dirdesk-data/PostgresSearchBuilder.h"

#include "data/Error.h"
#include "data/LetterFolding.h"
#include "data/SearchStructures.h"
#include "tools/dirdesk-data/CopyText.h"
#include "tools/dirdesk-data/NameIndexBuilder.h"
#include "tools/dirdesk-data/PostgresSession.h"
#include "tools/dirdesk-data/RankColumnsBuilder.h"
#include "tools/dirdesk-data/SearchStructures.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace dirdesk::tooling {

namespace {

// Sort keys as the desk orders results: by code point, absent values first.
QString key(const QString& column)
{
    // PostgreSQL sorts text by the database's collation and puts nulls last in ascending order
    // unless told otherwise, so both choices are spelled out.
    return column + QStringLiteral(" COLLATE \"C\" NULLS FIRST");
}

// A field of a line of COPY's text format, unescaped.
std::string unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        char c = field[i];
        // A backslash and the character after it become one character: the four characters a\tb
        // become a, a tab and b. The null mark \N has to be recognised before this is called, as
        // it would come out as a plain N. A backslash at the very end is kept.
        if (c == '\\' && i + 1 < field.size()) {
            const char e = field[++i];
            switch (e) {
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'v':
                c = '\v';
                break;
            default:
                c = e;
            }
        }
        out += c;
    }
    return out;
}

void appendHex(std::string& out, const QByteArray& bytes)
{
    static const char digits[] = "0123456789abcdef";
    // Puts two backslashes and an x into the line: COPY halves the backslashes, and bytea then
    // reads \x as the start of hexadecimal digits. The byte 0xAF goes out as af.
    out += "\\\\x";
    for (char b : bytes) {
        out += digits[static_cast<unsigned char>(b) >> 4];
        out += digits[static_cast<unsigned char>(b) & 15];
    }
}

// Creates listTable and fills it with what forEach hands out. The COPY occupies the session until
// endCopy, so forEach must work from memory and send no statement of its own.
void writeLists(PostgresSession& session, const QString& listTable,
    const std::function<void(const NameIndexBuilder::Visit&)>& forEach)
{
    session.exec(QStringLiteral("CREATE TABLE %1 (gram text COLLATE \"C\" PRIMARY KEY, rows bigint NOT NULL, "
                                "phones bigint NOT NULL, postings bytea NOT NULL, restarts bytea)")
                     .arg(listTable));
    // Lists are read whole on every search that needs them: stored uncompressed, they cost no decompression.
    session.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN postings SET STORAGE EXTERNAL").arg(listTable));
    session.beginCopy(QStringLiteral("COPY %1 (gram, rows, phones, postings, restarts) FROM STDIN").arg(listTable));
    std::string buffer;
    forEach([&](const QString& gram, const NameIndexBuilder::List& list) {
        appendCopyText(buffer, gram.toUtf8().toStdString());
        buffer += '\t' + std::to_string(list.rows) + '\t' + std::to_string(list.phones) + '\t';
        appendHex(buffer, list.postings);
        // The desk reads the restarts of the names' text, for a pass on two threads; a list arrives whole and is
        // walked on one.
        const QByteArray restarts = encodeRestarts(list.restarts);
        buffer += '\t';
        // An unescaped \N is COPY's null, so a list without restarts has null there, not an empty
        // bytea.
        if (restarts.isEmpty())
            buffer += "\\N";
        else
            appendHex(buffer, restarts);
        buffer += '\n';
        if (buffer.size() > (1u << 20)) {
            session.putCopyData(buffer);
            buffer.clear();
        }
    });
    session.putCopyData(buffer);
    session.endCopy();
}

} // namespace

QStringList postgresSideTableSuffixes()
{
    // Must name each side table the build creates: the staleness triggers are attached from this
    // list.
    return {QStringLiteral("_search"), QStringLiteral("_values"), QStringLiteral("_name_pieces"),
        QStringLiteral("_name_trigrams"), QStringLiteral("_columns"), QStringLiteral("_words")};
}

// Expects a filled loading table and no side tables of its name, since they are created without IF
// NOT EXISTS. An error leaves what was already created to the rollback of the surrounding
// transaction.
void buildPostgresSearchStructures(PostgresSession& session, DirectoryTable table, const PostgresLoadingTable& loading,
    YoLetters yo, const BuildProgress& progress)
{
    const bool persons = table == DirectoryTable::Persons;
    const QString base = loading.qualifiedName;
    auto side = [&](const QString& suffix) -> QString {
        return session.identifier(loading.schema) + QLatin1Char('.') + session.identifier(loading.name + suffix);
    };
    // Unqualified, because PostgreSQL puts an index in its table's schema and accepts no schema in
    // the new name.
    auto sideIndex = [&](const QString& suffix) -> QString { return session.identifier(loading.name + suffix); };
    const QString search = side(QStringLiteral("_search"));
    auto step = [&](const char* name) {
        if (progress)
            progress(name);
    };

    step("search table");
    // The search table's rows in result order, with their places among the present names (see namePlaceColumns).
    auto withPlaces = [&](const QString& rows) -> QString {
        return u"CREATE TABLE "_s + search + u" AS SELECT *, "_s + structures::namePlaceColumns() + u" FROM ("_s + rows
            + u") AS o ORDER BY rank"_s;
    };
    // The searched fields as the searches compare them (see SqliteSearchBuilder), in code-point order.
    const auto searched = [&](const QString& column) -> QString {
        const bool written = column == u"house" || column == u"flat" || column == u"phone";
        return (written ? writtenSql(column, yo) : loweredSql(column, yo)) + u" COLLATE \"C\" AS "_s
            + structures::searchColumn(column);
    };
    QStringList searchedFields;
    for (const char* column : {"name", "street", "settlement", "comment", "body", "house", "flat", "phone"}) {
        if (!(persons && qstrcmp(column, "comment") == 0))
            searchedFields << searched(QLatin1String(column));
    }
    if (persons) {
        // Rank counts from 1, and id settles ties so that equal rows get a fixed order. Each row
        // counts one phone or none. base fills %2, the lowest placeholder, and the other arguments
        // follow in order.
        session.exec(
            withPlaces(QStringLiteral("SELECT CAST(row_number() OVER (ORDER BY %3, %4, %5, %6, %7, %8, id) AS bigint) "
                                      "AS rank, id AS src, name COLLATE \"C\" AS name, %9, "
                                      "CAST(phone IS NOT NULL AS integer) AS phones FROM %2")
                           .arg(base, key(u"name"_s), key(u"settlement"_s), key(u"street"_s), key(u"house"_s),
                               key(u"body"_s), key(u"flat"_s), searchedFields.join(u", "_s))));
    } else {
        // Rows equal in all the grouped columns become one result, known by its smallest id: ids
        // 7, 9 and 12 with the same phone give src 7 and phones 3, or phones 0 when the phone is
        // null, since GROUP BY treats nulls as equal. hidden is grouped though not selected, so
        // rows that differ only in it stay apart. The window numbers the groups, not the source
        // rows.
        session.exec(withPlaces(
            QStringLiteral("SELECT CAST(row_number() OVER (ORDER BY %3, %4, %5, %6, %7, %8, min(id)) AS "
                           "bigint) AS rank, min(id) AS src, name COLLATE \"C\" AS name, %9, "
                           "CAST(CASE WHEN phone IS NULL THEN 0 ELSE count(*) END AS integer) AS phones FROM %2 "
                           "GROUP BY hidden, name, street, house, body, flat, phone, settlement, comment")
                .arg(base, key(u"name"_s), key(u"settlement"_s), key(u"street"_s), key(u"house"_s), key(u"body"_s),
                    key(u"phone"_s), searchedFields.join(u", "_s))));
    }

    step("indexes");
    // Rows are read by their load-order id, from the ranks the search table gives.
    session.exec(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (id)").arg(base, sideIndex(u"_pkey"_s)));
    session.exec(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (rank)")
                     .arg(search, sideIndex(u"_search_pkey"_s)));
    // Each index holds the rank as well (SQLite's hold it as the row id), so that the ranks of its few rows come from
    // the index alone, without a visit of the table per row.
    session.exec(QStringLiteral("CREATE INDEX %1 ON %2 (lname, lpos) INCLUDE (lphones, phones, rank)")
                     .arg(sideIndex(u"_search_name"_s), search));
    session.exec(QStringLiteral("CREATE INDEX %1 ON %2 (phone%3) INCLUDE (rank)")
                     .arg(sideIndex(u"_search_phone"_s), search, persons ? QString() : QStringLiteral(", name")));
    session.exec(QStringLiteral("CREATE INDEX %1 ON %2 (name, rank)").arg(sideIndex(u"_search_written"_s), search));
    for (const char* field : {"lstreet", "lsettlement", "lcomment"}) {
        if (persons && qstrcmp(field, "lcomment") == 0)
            continue;
        session.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3) INCLUDE (phones, rank)")
                         .arg(sideIndex(u"_search_"_s + QLatin1String(field)), search, QLatin1String(field)));
    }
    session.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3) INCLUDE (phones, rank)")
                     .arg(sideIndex(u"_search_house"_s), search, structures::houseIndexColumns().join(u", ")));

    step("values");
    const QString values = side(QStringLiteral("_values"));
    session.exec(
        QStringLiteral("CREATE TABLE %1 (field text COLLATE \"C\" NOT NULL, value text COLLATE \"C\" NOT NULL, "
                       "rows bigint NOT NULL, phones bigint NOT NULL, id integer NOT NULL, "
                       "CONSTRAINT %2 PRIMARY KEY (field, value))")
            .arg(values, sideIndex(u"_values_pkey"_s)));
    const QStringList fields = structures::valueFields(table);
    // Numbered in the order of their bytes (the columns are COLLATE "C"), as the rank columns number them.
    for (const QString& field : fields) {
        // The window runs after the grouping and so numbers distinct values, from 1 in each field:
        // rows a, a and c give a with id 1 and 2 rows, c with id 2 and 1 row.
        session.exec(QStringLiteral("INSERT INTO %1 SELECT '%2', %2, count(*), sum(phones), "
                                    "row_number() OVER (ORDER BY %2) FROM %3 WHERE %2 IS NOT NULL GROUP BY %2")
                         .arg(values, field, search));
    }

    // split_part returns the whole name when it holds no space; "anna maria" counts under "anna".
    session.exec(QStringLiteral("CREATE TABLE %1 AS SELECT split_part(lname, ' ', 1) AS word, count(*) AS rows, "
                                "sum(phones) AS phones FROM %2 WHERE lname IS NOT NULL GROUP BY 1")
                     .arg(side(u"_words"_s), search));

    RankColumnsBuilder columns(fields);
    std::vector<std::optional<std::string_view>> row(size_t(fields.size()));
    // Owns the text that the views in row point to. Each entry is reused for the next line, so a
    // view is good only until then.
    std::vector<std::string> unescaped(size_t(fields.size()));
    session.copyOut(QStringLiteral("COPY (SELECT rank, phones, %1 FROM %2 ORDER BY rank) TO STDOUT")
                        .arg(fields.join(u", "_s), search),
        [&](std::string_view line) {
            std::vector<std::string_view> parts;
            for (size_t from = 0;;) {
                // Splitting at raw tabs is enough, because COPY writes a tab inside a value as \t.
                const size_t tab = line.find('\t', from);
                parts.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
                if (tab == std::string_view::npos)
                    break;
                from = tab + 1;
            }
            if (parts.size() != size_t(fields.size()) + 2)
                throw Error(QStringLiteral("Не удалось построить поисковые структуры: неверная строка таблицы поиска"));
            for (size_t f = 0; f < unescaped.size(); ++f) {
                // Compared before unescaping: a value that really reads \N arrives with its
                // backslash doubled and does not match.
                if (parts[f + 2] == "\\N") {
                    row[f] = std::nullopt;
                } else {
                    unescaped[f] = unescape(parts[f + 2]);
                    row[f] = unescaped[f];
                }
            }
            columns.add(std::stoll(std::string(parts[0])), row, std::stoll(std::string(parts[1])));
        });
    writeLists(session, side(u"_columns"_s), [&](const NameIndexBuilder::Visit& v) { columns.forEachColumn(v); });

    step("name index");
    NameIndexBuilder names;
    session.copyOut(
        QStringLiteral("COPY (SELECT rank, lname, phones FROM %1 WHERE lname IS NOT NULL ORDER BY rank) TO STDOUT")
            .arg(search),
        [&](std::string_view line) {
            // The name lies between the first and the last tab. In 12, tab, anna, tab, 1 these are
            // at 2 and 7, so the name is the 4 characters from 3.
            const size_t a = line.find('\t');
            const size_t b = line.rfind('\t');
            const std::string name = unescape(line.substr(a + 1, b - a - 1));
            names.add(std::stoll(std::string(line.substr(0, a))), name, std::stoll(std::string(line.substr(b + 1))));
        });
    writeLists(session, side(u"_name_pieces"_s), [&](const NameIndexBuilder::Visit& v) { names.forEachPiece(v); });
    writeLists(session, side(u"_name_trigrams"_s), [&](const NameIndexBuilder::Visit& v) { names.forEachTrigram(v); });

    step("catalogue");
    const QString meta = session.identifier(loading.schema) + QLatin1Char('.') + structures::metaTable();
    session.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tbl text PRIMARY KEY, format integer NOT NULL, "
                       "rows bigint NOT NULL, phones bigint NOT NULL, maxrowid bigint, fresh boolean NOT NULL)")
            .arg(meta));
    // The IF NOT EXISTS above leaves an existing table's columns alone, so these two statements
    // add what it lacks; the default fills rows already there, which NOT NULL requires.
    session.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS stamp text").arg(meta));
    session.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2 integer NOT NULL DEFAULT 0")
                     .arg(meta, structures::yoColumn()));
    // tbl is the primary key, so the row of an earlier load has to go first. The new one carries
    // the final name although the tables still have their loading names. An empty search table
    // still gives one row, as the aggregates have no GROUP BY, with 0 phones and a null maxrowid.
    session.exec(QStringLiteral("DELETE FROM %1 WHERE tbl = $1").arg(meta), {loading.finalName});
    // The stamp names the tables the structures were built with: their ids and storage stay with them when they
    // take their final names, and a table rebuilt, truncated or rewritten by hand has others.
    session.exec(QStringLiteral("INSERT INTO %1 (tbl, format, rows, phones, maxrowid, fresh, stamp, %6) SELECT $1, %2, "
                                "count(*), coalesce(sum(phones), 0), (SELECT max(id) FROM %3), true, (%5), %7 FROM %4")
                     .arg(meta)
                     .arg(structures::kFormat)
                     .arg(base, search, structures::postgresStampQuery(u"$2"_s, u"$3"_s), structures::yoColumn())
                     .arg(yo == YoLetters::Same ? 1 : 0),
        {loading.finalName, structures::stampedTables(loading.name).join(QLatin1Char(',')), loading.schema});
    // A change made by hand, to the table or to its structures, makes the structures stale; the desk then
    // searches with the plain statements.
    session.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1.dirdesk_search_stale() RETURNS trigger LANGUAGE plpgsql "
                                "AS $f$ BEGIN UPDATE %2 SET fresh = false WHERE tbl = TG_ARGV[0]; RETURN NULL; END $f$")
                     .arg(session.identifier(loading.schema), meta));
    // The empty suffix stands for the loaded table itself. The triggers are attached after the
    // filling, so the build's own writes do not fire them. TRUNCATE triggers exist only per
    // statement, and one firing is enough however many rows a statement changes. The argument is
    // the final name, which is the catalogue row's key.
    for (const QString& suffix : QStringList {QString()} + postgresSideTableSuffixes()) {
        session.exec(
            QStringLiteral("CREATE TRIGGER dirdesk_search_stale AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %1 "
                           "FOR EACH STATEMENT EXECUTE FUNCTION %2.dirdesk_search_stale('%3')")
                .arg(suffix.isEmpty() ? base : side(suffix), session.identifier(loading.schema), loading.finalName));
    }
    // A new table has no planner statistics, and autovacuum cannot see it before the commit.
    session.exec(QStringLiteral("ANALYZE %1").arg(search));
}

} // namespace dirdesk::tooling
