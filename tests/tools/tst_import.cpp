// dirdesk-data import: CSV rows arrive exactly (absent values, empty texts, Cyrillic, quoting) in SQLite and in
// PostgreSQL, and a failed import changes nothing and leaves nothing behind.

#include "search/SearchQuery.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

// The columns stand in the reverse of the table's order and in mixed case, so the import has to go
// by their names. A bare empty field means an absent value and a quoted empty one an empty text:
// hidden is null in the first row and "" in the third. The second row has doubled quotes and a
// comma inside a field, the third a line break.
const QByteArray kPersonsCsv = "Settlement,PHONE,flat,body,house,street,name,hidden\r\n"
                               "Хабаровск,123456,12,0,5,ул. Ленина,Иванов Иван Иванович,\r\n"
                               "\"\",,0,а,7,\"ул. \"\"Мира\"\", 2-я\",Ёлкина Анна,!\r\n"
                               "Амурск,4212345678,,0,,,\"Петров\nПётр\",\"\"\r\n";

// Names as callers misspell them and clerks wrote them, ё and е among them.
const QByteArray kNearNamesCsv = "hidden,name,street,house,body,flat,phone,settlement\n"
                                 ",Кузнецов Иван,Мира,1,0,1,100001,Хабаровск\n"
                                 ",КУЗНЕЦОВ ПЁТР,Мира,2,0,1,100002,Хабаровск\n"
                                 ",Кузнецов,Мира,3,0,1,100003,Комсомольск\n"
                                 ",Кузницов Олег,Мира,4,0,1,100004,Амурск\n"
                                 ",Иванов Пётр,Ленина,1,0,1,100005,Амурск\n"
                                 ",Иваноф Павел,Ленина,2,0,1,100006,Амурск\n"
                                 ",Иванов-Петров Иван,Ленина,3,0,1,100007,Амурск\n"
                                 ",Семёнов Ян,Ленина,4,0,1,100008,Амурск\n"
                                 ",Семенов Ян,Ленина,5,0,1,100009,Амурск\n"
                                 ",Шварц,Лесная,1,0,1,100010,Амурск\n"
                                 ",ШВАРЦ ЯНА,Лесная,1,0,2,100011,Амурск\n"
                                 ",Ткаченко,Лесная,2,0,1,100012,Амурск\n"
                                 ",Ткаченко Анна,Лесная,2,0,2,100013,Амурск\n";

// The file begins with a UTF-8 byte order mark, which must not become part of the first column's
// name. The first two rows share name and address and differ in comment, hidden and phone; the
// third quotes a comma in its name and has an empty but present comment.
const QByteArray kEnterprisesCsv = "\xEF\xBB\xBF"
                                   "name,comment,hidden,street,house,body,flat,phone,settlement\n"
                                   "ООО «Кедр»,приёмная,,ул. Мира,1,0,0,111111,Хабаровск\n"
                                   "ООО «Кедр»,,!,ул. Мира,1,0,0,111112,Хабаровск\n"
                                   "\"Школа №5, вечерняя\",\"\",,,2,,,,\n";

std::vector<Row> expectedPersons()
{
    // The rows of kPersonsCsv turned round into table order, from hidden to settlement. null()
    // stands where the file has a bare empty field, QString(u""_s) where it has a quoted one.
    return {
        {null(), u"Иванов Иван Иванович"_s, u"ул. Ленина"_s, u"5"_s, u"0"_s, u"12"_s, u"123456"_s, u"Хабаровск"_s},
        {u"!"_s, u"Ёлкина Анна"_s, u"ул. \"Мира\", 2-я"_s, u"7"_s, u"а"_s, u"0"_s, null(), QString(u""_s)},
        {QString(u""_s), u"Петров\nПётр"_s, null(), null(), u"0"_s, null(), u"4212345678"_s, u"Амурск"_s},
    };
}

std::vector<Row> expectedEnterprises()
{
    // Table order again, with comment as the ninth value although the file has it second.
    return {
        {null(), u"ООО «Кедр»"_s, u"ул. Мира"_s, u"1"_s, u"0"_s, u"0"_s, u"111111"_s, u"Хабаровск"_s, u"приёмная"_s},
        {u"!"_s, u"ООО «Кедр»"_s, u"ул. Мира"_s, u"1"_s, u"0"_s, u"0"_s, u"111112"_s, u"Хабаровск"_s, null()},
        {null(), u"Школа №5, вечерняя"_s, null(), u"2"_s, null(), null(), null(), null(), QString(u""_s)},
    };
}

// Many good rows and, near the end, the bad line given.
QByteArray manyRows(int good, const QByteArray& badLine, const QByteArray& header)
{
    QByteArray bytes = header;
    // The width follows the header, so the good rows fit either table: 7 commas give 8 columns, 8
    // commas give 9.
    const int width = int(header.count(',')) + 1;
    for (int i = 0; i < good; ++i) {
        // The values only have to fill the width: the text with the row number goes into the first
        // column, whichever that is, and the column's number into each of the others.
        QByteArray line = "Сидоров " + QByteArray::number(i);
        for (int c = 1; c < width; ++c)
            line += "," + QByteArray::number(c);
        bytes += line + "\n";
    }
    bytes += badLine + "\n";
    bytes += header.trimmed().replace("hidden", "x") + "\n"; // never read: the import stops at the bad line
    return bytes;
}

// Has to return void, because QVERIFY and QCOMPARE leave the function by a plain return. A failure
// here marks the test as failed but ends only this helper, and the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a file that vanished
// between two reads differs from one that was emptied.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Rows of a table in load order, through a connection of the test's own.
std::vector<Row> readRows(const QString& driver, const QString& target, DirectoryTable table)
{
    std::vector<Row> rows;
    const QString connection = u"tst_import_read"_s;
    {
        // db and q live inside this block so that both are gone when removeDatabase() runs; the
        // fixed connection name can then be used again by the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection);
        // target is a file path for SQLite and a libpq connection string for PostgreSQL, which
        // goes in whole as connect options.
        if (driver == u"QSQLITE")
            db.setDatabaseName(target);
        else
            db.setConnectOptions(target);
        // A failed open or query leaves a warning in the test output and an empty result, which
        // the caller's comparison then reports as a wrong row count.
        if (!db.open()) {
            qWarning() << db.lastError().text();
        } else {
            QSqlQuery q(db);
            // SQL promises no order without ORDER BY. SQLite is read by its rowid, PostgreSQL by
            // the id column of the table.
            const QString order = driver == u"QSQLITE" ? u"rowid"_s : u"id"_s;
            if (!q.exec(u"SELECT "_s + directoryColumns(table).join(u", "_s) + u" FROM "_s + tableName(table)
                    + u" ORDER BY "_s + order))
                qWarning() << q.lastError().text();
            while (q.next()) {
                Row row;
                // Each present value is reduced to its text, so that the column types of the two
                // drivers do not matter, while NULL becomes an invalid QVariant and stays apart
                // from "".
                for (int i = 0; i < q.record().count(); ++i)
                    row << (q.isNull(i) ? QVariant() : QVariant(q.value(i).toString()));
                rows.push_back(row);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

// Exact comparison: an absent value equals only an absent value, and "" is not absent.
QString describeDifference(const std::vector<Row>& actual, const std::vector<Row>& expected)
{
    // Sizes are compared before values, here for the rows and below for each row, so the indexing
    // that follows stays within both sides.
    if (actual.size() != expected.size())
        return u"row count %1, expected %2"_s.arg(actual.size()).arg(expected.size());
    for (size_t r = 0; r < actual.size(); ++r) {
        if (actual[r].size() != expected[r].size())
            return u"row %1: %2 values"_s.arg(r + 1).arg(actual[r].size());
        for (qsizetype c = 0; c < actual[r].size(); ++c) {
            const QVariant& a = actual[r][c];
            const QVariant& e = expected[r][c];
            // toString() gives the same empty text for an absent value and for "", so absence has
            // to be compared on its own.
            if (a.isNull() != e.isNull() || a.toString() != e.toString()) {
                return u"row %1 value %2: got %3, expected %4"_s.arg(r + 1)
                    .arg(c + 1)
                    .arg(a.isNull() ? u"null"_s : u'"' + a.toString() + u'"')
                    .arg(e.isNull() ? u"null"_s : u'"' + e.toString() + u'"');
            }
        }
    }
    // The empty string means no difference, which is what COMPARE_ROWS tests for.
    return {};
}

// The rows whatever their order: the SQLite writer stores them in result order, not in the order of the file.
std::vector<Row> anyOrder(std::vector<Row> rows)
{
    // Each value is closed with \1 and an absent one is written as \2. The values "ab", "c" thus
    // get another key than "a", "bc", and null another than "".
    const auto key = [](const Row& row) {
        QString text;
        for (const QVariant& v : row)
            text += (v.isNull() ? u"\2"_s : v.toString()) + u'\1';
        return text;
    };
    // Sorting by the key gives equal sets of rows the same sequence, provided both sides of a
    // comparison pass through here. Duplicates are kept, so a row stored twice still shows.
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return key(a) < key(b); });
    return rows;
}

// Whether the rows of a table file stand in the order of the search result: the row ids the search table lists
// ascend with its ranks.
bool storedInResultOrder(const QString& file, DirectoryTable table)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"tst_import_order"_s);
    db.setDatabaseName(file);
    // Stays false when the file does not open or the query fails, for instance because the table
    // has no search table beside it.
    bool ordered = false;
    if (db.open()) {
        QSqlQuery q(db);
        // lag() sets beside each src the one of the rank before it, and pairs that do not ascend
        // are counted. For src 1, 3, 2 in rank order the pairs are (none, 1), (1, 3) and (3, 2):
        // the last one counts, so the result is 1 and the order is refused. The first rank has a
        // null before, which the comparison leaves out.
        ordered = q.exec(u"SELECT count(*) FROM (SELECT src, lag(src) OVER (ORDER BY rank) AS before FROM "_s
                      + tableName(table) + u"_search) WHERE before >= src"_s)
            && q.next() && q.value(0).toInt() == 0;
    }
    // q ended with the block above, but db is still a handle on the connection. Assigning an empty
    // one lets go of it before the removal.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"tst_import_order"_s);
    return ordered;
}

// This is a macro so that QVERIFY2 returns from the test function itself and reports the line of
// the comparison. The preprocessor splits arguments at commas inside braces, so a braced list of
// rows has to be wrapped in parentheses.
#define COMPARE_ROWS(actual, expected)                                                                                 \
    do {                                                                                                               \
        const QString difference = describeDifference(actual, expected);                                               \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                                        \
    } while (false)

} // namespace

// Runs the tool through runTool() and checks what it did in three ways: tables read over
// connections of the test's own, table files compared byte by byte, and the output of the tool's
// search command. The slots share one temporary directory and, where the fixture runs, one
// PostgreSQL server, so each slot uses directory and database names of its own. Without that
// server some slots skip, while others go on with SQLite alone.
class ImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the other slots, which import these two files without writing them
    // again. A slot that needs other rows must write them under another file name.
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        writeFile(path(u"persons.csv"_s), kPersonsCsv);
        writeFile(path(u"enterprises.csv"_s), kEnterprisesCsv);
    }

    void sqliteGetsEveryRowExactly()
    {
        const QString dir = path(u"sqlite-exact"_s);
        const ToolRun run = runTool(
            {u"import"_s, dir, u"--persons"_s, path(u"persons.csv"_s), u"--enterprises"_s, path(u"enterprises.csv"_s)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(u"chast_am: 3 rows"_s), qPrintable(run.out));
        // Both sides pass through anyOrder(), so this proves the content only; the order of the
        // stored rows is checked separately below.
        COMPARE_ROWS(anyOrder(readRows(u"QSQLITE"_s, QDir(dir).filePath(u"chast_am.DB"_s), DirectoryTable::Persons)),
            anyOrder(expectedPersons()));
        COMPARE_ROWS(
            anyOrder(readRows(u"QSQLITE"_s, QDir(dir).filePath(u"firsttable_am.DB"_s), DirectoryTable::Enterprises)),
            anyOrder(expectedEnterprises()));
        QVERIFY(storedInResultOrder(QDir(dir).filePath(u"chast_am.DB"_s), DirectoryTable::Persons));
        QVERIFY(storedInResultOrder(QDir(dir).filePath(u"firsttable_am.DB"_s), DirectoryTable::Enterprises));
        // Files whose names start with a dot are not listed here, so the writers' lock file does
        // not appear. The two tables must be the only visible files, with no working file left
        // beside them.
        QCOMPARE(QDir(dir).entryList(QDir::Files), (QStringList {u"chast_am.DB"_s, u"firsttable_am.DB"_s}));
    }

    void tableNotGivenStaysAndCp1251IsRead()
    {
        const QString dir = path(u"sqlite-one-table"_s);
        ToolRun run = runTool(
            {u"import"_s, dir, u"--persons"_s, path(u"persons.csv"_s), u"--enterprises"_s, path(u"enterprises.csv"_s)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The bytes are kept to show that the second import, which names only --persons, does not
        // rewrite the enterprises file at all.
        const QByteArray enterprises = readFile(QDir(dir).filePath(u"firsttable_am.DB"_s));

        // Two things differ from persons.csv: the encoding, which the call names with --encoding,
        // and the semicolon between fields, which the import has to notice without an option. The
        // columns also begin with name instead of settlement.
        writeFile(path(u"cp1251.csv"_s),
            "name;hidden;street;house;body;flat;phone;settlement\r\n"
            "\xA8\xEB\xEA\xE8\xED \xCF\xB8\xF2\xF0;;;;;;;\xC0\xEC\xF3\xF0\xF1\xEA\r\n");
        run = runTool({u"import"_s, dir, u"--persons"_s, path(u"cp1251.csv"_s), u"--encoding"_s, u"cp1251"_s});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The single row has replaced the three of the first import. The bare empty fields between
        // the semicolons arrive as nulls, just as they do between commas.
        COMPARE_ROWS(readRows(u"QSQLITE"_s, QDir(dir).filePath(u"chast_am.DB"_s), DirectoryTable::Persons),
            (std::vector<Row> {{null(), u"Ёлкин Пётр"_s, null(), null(), null(), null(), null(), u"Амурск"_s}}));
        QCOMPARE(readFile(QDir(dir).filePath(u"firsttable_am.DB"_s)), enterprises);
    }

    void failedImportChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("persons");
        QTest::addColumn<QByteArray>("enterprises");
        QTest::addColumn<QString>("error");

        const QByteArray personsHeader = "hidden,name,street,house,body,flat,phone,settlement\n";
        const QByteArray enterprisesHeader = "hidden,name,street,house,body,flat,phone,settlement,comment\n";
        QTest::newRow("bad row late in the second table")
            << kPersonsCsv << manyRows(3000, "a,b,c,d,e,f,g,h", enterprisesHeader)
            << u"строка 3002: полей 8, а в заголовке 9 (нет: поле 9 (comment))"_s;
        // Here the first table breaks and the second is good. The byte C8 opens a two-byte UTF-8
        // sequence that E2 cannot continue, and it stands after the first comma, hence field 2.
        QTest::newRow("invalid UTF-8 late in the first table")
            << manyRows(3000, ",\xC8\xE2\xE0\xED\xEE\xE2,c,d,e,f,g,h", personsHeader) << kEnterprisesCsv
            << u"строка 3002, поле 2 (name): неверная последовательность UTF-8"_s;
        QTest::newRow("quote left open at the end")
            << kPersonsCsv << manyRows(3000, ",a,b,c,d,e,f,g,\"h", enterprisesHeader)
            << u"строка 3002, поле 9 (comment): кавычка, открывающая поле, не закрыта"_s;
    }

    void failedImportChangesNothing()
    {
        QFETCH(QByteArray, persons);
        QFETCH(QByteArray, enterprises);
        QFETCH(QString, error);

        // m_case gives each data row a fresh directory, so that what one case leaves behind cannot
        // affect the next.
        const QString dir = path(u"sqlite-failed-"_s + QString::number(m_case++));
        // The good import comes first: the failed one has to meet existing tables, as the check is
        // that these survive byte for byte.
        ToolRun run = runTool(
            {u"import"_s, dir, u"--persons"_s, path(u"persons.csv"_s), u"--enterprises"_s, path(u"enterprises.csv"_s)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QByteArray personsBefore = readFile(QDir(dir).filePath(u"chast_am.DB"_s));
        const QByteArray enterprisesBefore = readFile(QDir(dir).filePath(u"firsttable_am.DB"_s));

        // The bad files have names of their own, since persons.csv and enterprises.csv must stay
        // good for the other slots.
        writeFile(path(u"bad-persons.csv"_s), persons);
        writeFile(path(u"bad-enterprises.csv"_s), enterprises);
        run = runTool({u"import"_s, dir, u"--persons"_s, path(u"bad-persons.csv"_s), u"--enterprises"_s,
            path(u"bad-enterprises.csv"_s)});
        QCOMPARE(run.exitCode, 1);
        // The message has to carry the line, the field and the reason, so a failure for some other
        // cause does not pass.
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        QCOMPARE(readFile(QDir(dir).filePath(u"chast_am.DB"_s)), personsBefore);
        QCOMPARE(readFile(QDir(dir).filePath(u"firsttable_am.DB"_s)), enterprisesBefore);
        // Nothing written aside stays; the writers' lock file does, empty, as it must.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
            (QStringList {u".dirdesk-data.lock"_s, u"chast_am.DB"_s, u"firsttable_am.DB"_s}));
    }

    void postgresGetsTheSameRows()
    {
        const std::optional<PostgresServer> server = postgresServer();
        if (!server)
            QSKIP("no PostgreSQL fixture (run through ctest)");
        const QString dbname = u"tst_import_same"_s;
        createPostgresDatabase(*server, dbname);
        const QString conninfo = server->conninfo(dbname);
        ToolRun run = runTool({u"import"_s, u"--pg"_s, conninfo, u"--persons"_s, path(u"persons.csv"_s),
            u"--enterprises"_s, path(u"enterprises.csv"_s)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // No anyOrder() is needed here: readRows() goes by id, and the ids have to follow the
        // order of the CSV file.
        COMPARE_ROWS(readRows(u"QPSQL"_s, conninfo, DirectoryTable::Persons), expectedPersons());
        COMPARE_ROWS(readRows(u"QPSQL"_s, conninfo, DirectoryTable::Enterprises), expectedEnterprises());

        // The desk reads both engines alike: the same searches print the same lines.
        const QString sqliteDir = path(u"sqlite-same"_s);
        run = runTool({u"import"_s, sqliteDir, u"--persons"_s, path(u"persons.csv"_s), u"--enterprises"_s,
            path(u"enterprises.csv"_s)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QString sqliteConfig = writeConfig(sqliteDir, sqliteAlias(sqliteDir));
        const QString pgDir = path(u"pg-config"_s);
        // writeConfig() creates no directory, and its file name is fixed, so the PostgreSQL
        // settings need a directory apart from the SQLite one.
        QVERIFY(QDir().mkpath(pgDir));
        const QString pgConfig = writeConfig(pgDir, postgresAlias(*server, dbname));
        // Both windows and both editions are covered, each window once without a filter and once
        // with one. In .и the dot is a wildcard, so the letter may stand further inside the name.
        const QList<QStringList> searches {
            {u"--window"_s, u"persons"_s, u"--edition"_s, u"a"_s},
            {u"--window"_s, u"persons"_s, u"--edition"_s, u"b"_s, u"--name"_s, u".и"_s},
            {u"--window"_s, u"enterprise"_s, u"--edition"_s, u"a"_s},
            {u"--window"_s, u"enterprise"_s, u"--edition"_s, u"b"_s, u"--phone"_s, u"111112"_s},
        };
        for (const QStringList& search : searches) {
            const ToolRun onSqlite = runTool(QStringList {u"search"_s, u"--config"_s, sqliteConfig} + search);
            const ToolRun onPostgres = runTool(QStringList {u"search"_s, u"--config"_s, pgConfig} + search);
            QVERIFY2(onSqlite.exitCode == 0, qPrintable(onSqlite.err));
            QVERIFY2(onPostgres.exitCode == 0, qPrintable(onPostgres.err));
            // Two equal outputs prove little if both are nearly empty, so more than two lines are
            // required before they are compared.
            QVERIFY2(onSqlite.out.count(u'\n') > 2, qPrintable(onSqlite.out));
            QCOMPARE(onPostgres.out, onSqlite.out);
        }
    }

    // The phone lookup of an organisation of hundreds of rows: every row is printed, not only those read up to
    // the cursor, on both engines; --limit prints the first rows and keeps the count and cursor lines exact.
    void phoneLookupPrintsTheWholeOrganisation()
    {
        QByteArray csv = "name,comment,hidden,street,house,body,flat,phone,settlement\n";
        // The phones run from 300000 to 300439. The department repeats every 9 rows and the house
        // every 13, so the order of the file is not that of any one of these columns.
        for (int i = 0; i < 440; ++i)
            csv += "Администрация,отдел " + QByteArray::number(i % 9) + ",,ул. Мира," + QByteArray::number(i % 13)
                + ",0," + QByteArray::number(i) + "," + QByteArray::number(300000 + i) + ",Хабаровск\n";
        // One row of another organisation makes the two totals differ: 440 for the phone lookup
        // and 441 for a search without a filter.
        csv += "Школа,,,ул. Мира,1,0,0,400000,Хабаровск\n";
        writeFile(path(u"organisation.csv"_s), csv);
        QStringList configs;
        const QString sqliteDir = path(u"organisation"_s);
        ToolRun run = runTool({u"import"_s, sqliteDir, u"--persons"_s, path(u"persons.csv"_s), u"--enterprises"_s,
            path(u"organisation.csv"_s)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        configs << writeConfig(sqliteDir, sqliteAlias(sqliteDir));
        // Without the fixture, configs holds the SQLite file alone and the checks below still run
        // for it.
        if (const std::optional<PostgresServer> server = postgresServer()) {
            const QString dbname = u"tst_import_organisation"_s;
            createPostgresDatabase(*server, dbname);
            run = runTool({u"import"_s, u"--pg"_s, server->conninfo(dbname), u"--persons"_s, path(u"persons.csv"_s),
                u"--enterprises"_s, path(u"organisation.csv"_s)});
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            const QString pgDir = path(u"organisation-pg"_s);
            QVERIFY(QDir().mkpath(pgDir));
            configs << writeConfig(pgDir, postgresAlias(*server, dbname));
        }
        for (const QString& config : configs) {
            // The number belongs to a single row, i = 13, yet the lookup has to print the whole
            // organisation that row is part of.
            const QStringList search {u"search"_s, u"--config"_s, config, u"--window"_s, u"enterprise"_s,
                u"--edition"_s, u"a"_s, u"--phone"_s, u"300013"_s};
            run = runTool(search);
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
            // Index 0 is the heading, 1 to 440 are the rows, 441 is the count line and 442 the
            // cursor line. The empty part after the last line break is dropped by the split.
            QCOMPARE(lines.size(), 1 + 440 + 2);
            QCOMPARE(lines.at(441), u"COUNT OF phone\t440"_s);
            QVERIFY(lines.at(442).startsWith(u"cursor\t"_s));
            const int cursor = lines.at(442).section(u'\t', 1).toInt();
            // With the heading at index 0, a cursor that counts rows from 1 is at the same time
            // the index into lines.
            QVERIFY2(lines.at(cursor).contains(u"\t300013\t"_s), qPrintable(lines.at(cursor)));
            QCOMPARE(lines.filter(u"Администрация"_s).size(), 440);

            run = runTool(search + QStringList {u"--limit"_s, u"3"_s});
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            const QStringList limited = run.out.split(u'\n', Qt::SkipEmptyParts);
            // mid(0, 4) is the heading with the first three rows, mid(441) the count and cursor
            // lines. The limit may shorten the rows only, and the cursor may point past those
            // printed.
            QCOMPARE(limited, lines.mid(0, 4) + lines.mid(441));

            run = runTool({u"search"_s, u"--config"_s, config, u"--window"_s, u"enterprise"_s, u"--edition"_s, u"a"_s,
                u"--limit"_s, u"2"_s});
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            // The heading, two rows and the count line: without --phone there is no cursor line.
            // The count still covers all 441 rows, Школа among them.
            QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts).size(), 1 + 2 + 1);
            QVERIFY(run.out.endsWith(u"COUNT OF phone\t441\n"_s));
        }
    }

    // A name that finds nothing is followed by the directory's names near it, each counted with the other fields
    // as typed, nearest first, on both engines alike; a name that finds rows, or starts with a wildcard, by none.
    void suggestionsForMisspelledNames_data()
    {
        QTest::addColumn<QStringList>("search");
        QTest::addColumn<QStringList>("suggested");
        // Each suggestion is a name and its number of rows, separated by a tab. Шварц and ШВАРЦ
        // ЯНА make 2, since a name is matched from its beginning and without regard to case.
        QTest::newRow("a letter other") << QStringList {u"--name"_s, u"Шварс"_s} << QStringList {u"шварц\t2"_s};
        // Кузнецов stands at the start of three names and Кузницов at the start of one, which
        // settles their order.
        QTest::newRow("by ear, more rows first")
            << QStringList {u"--name"_s, u"кузнецоф"_s} << QStringList {u"кузнецов\t3"_s, u"кузницов\t1"_s};
        // Only the misspelled word changes, and the rest of the pattern is kept. иванов.п finds
        // Иванов Пётр and also Иванов-Петров Иван, so 2; иваноф.п finds Иваноф Павел, so 1.
        QTest::newRow("by ear, the rest kept")
            << QStringList {u"--name"_s, u"ивонов.п"_s} << QStringList {u"иванов.п\t2"_s, u"иваноф.п\t1"_s};
        QTest::newRow("a letter other, long")
            << QStringList {u"--name"_s, u"Тканенко"_s} << QStringList {u"ткаченко\t2"_s};
        // The three Кузнецов rows lie in Хабаровск and Комсомольск, so with the settlement ам that
        // name would find nothing and is not offered. Only Кузницов in Амурск is left.
        QTest::newRow("other fields kept")
            << QStringList {u"--name"_s, u"кузнецоф"_s, u"--settlement"_s, u"ам"_s} << QStringList {u"кузницов\t1"_s};
        QTest::newRow("found: none") << QStringList {u"--name"_s, u"шварц"_s} << QStringList {};
        QTest::newRow("a wildcard first: none") << QStringList {u"--name"_s, u".шварс"_s} << QStringList {};
    }

    void suggestionsForMisspelledNames()
    {
        QFETCH(QStringList, search);
        QFETCH(QStringList, suggested);
        // The imports run for the first data row and the later ones reuse them. Because the check
        // stands here, a single data row run by itself finds its directories too.
        if (m_suggestConfigs.isEmpty()) {
            writeFile(path(u"near.csv"_s), kNearNamesCsv);
            const QString sqliteDir = path(u"near-sqlite"_s);
            const ToolRun run = runTool({u"import"_s, sqliteDir, u"--persons"_s, path(u"near.csv"_s),
                u"--enterprises"_s, path(u"enterprises.csv"_s)});
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            m_suggestConfigs << writeConfig(sqliteDir, sqliteAlias(sqliteDir));
            if (const std::optional<PostgresServer> server = postgresServer()) {
                const QString dbname = u"tst_import_near"_s;
                createPostgresDatabase(*server, dbname);
                const ToolRun pg = runTool({u"import"_s, u"--pg"_s, server->conninfo(dbname), u"--persons"_s,
                    path(u"near.csv"_s), u"--enterprises"_s, path(u"enterprises.csv"_s)});
                QVERIFY2(pg.exitCode == 0, qPrintable(pg.err));
                const QString pgDir = path(u"near-pg"_s);
                QVERIFY(QDir().mkpath(pgDir));
                m_suggestConfigs << writeConfig(pgDir, postgresAlias(*server, dbname));
            }
        }
        for (const QString& config : std::as_const(m_suggestConfigs)) {
            // --suggest goes before the fields of the data row, and edition and window stay the
            // same, so the rows differ only in what a caller would type.
            const ToolRun run = runTool(QStringList {u"search"_s, u"--config"_s, config, u"--window"_s, u"persons"_s,
                                            u"--edition"_s, u"a"_s, u"--suggest"_s}
                + search);
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
            QStringList got;
            for (const QString& line : lines) {
                // The prefix suggest and its tab are 8 characters long, so mid(8) leaves the name,
                // a tab and the count.
                if (line.startsWith(u"suggest\t"))
                    got << line.mid(8);
            }
            // Comparing lists checks the order as well, nearest first. For the rows that expect
            // none, a single suggestion line is enough to fail.
            QCOMPARE(got, suggested);
            // The suggestions follow the count line.
            if (!suggested.isEmpty())
                QVERIFY2(lines.at(lines.size() - suggested.size() - 1).startsWith(u"COUNT OF phone\t0"_s),
                    qPrintable(run.out));
        }
    }

    // With [search] yo=same ё and е (Ё and Е) match each other in every field, on both engines; by default they do
    // not. Structures built for the other setting give the same answers (the searches that need it go without them).
    void yoAndYeAlike_data()
    {
        QTest::addColumn<QStringList>("search");
        QTest::addColumn<QString>("exact");
        QTest::addColumn<QString>("same");
        // exact and same are the expected row counts, as text, without and with yo=same. They are
        // compared with the end of the printed count line.
        const auto add = [](const char* label, const QStringList& search, const char* exact, const char* same) {
            QTest::newRow(label) << search << QString::fromLatin1(exact) << QString::fromLatin1(same);
        };
        // Семенов Ян alone is found by default; with yo=same Семёнов Ян joins it.
        add("name е", {u"--name"_s, u"семенов"_s}, "1", "2");
        add("name Ё", {u"--name"_s, u"СЕМЁНОВ"_s}, "1", "2");
        // By default КУЗНЕЦОВ ПЁТР and Иванов Пётр match. Taking е for ё adds Иванов-Петров Иван,
        // Петров Олег and Петрова Анна, so 2 becomes 5.
        add("name ё inside", {u"--name"_s, u".пётр"_s}, "2", "5");
        // The control case: a pattern with neither letter has to give the same count under both
        // settings. Кузнецов Иван is not among the 3, as the pattern starts at the beginning of
        // the name.
        add("name without either", {u"--name"_s, u"иван"_s}, "3", "3");
        add("street", {u"--street"_s, u"зелёная"_s}, "1", "2");
        add("settlement", {u"--settlement"_s, u"сёмк"_s}, "1", "2");
        add("house, exact", {u"--house"_s, u"7е"_s}, "1", "2");
        // The houses are 7ё and 7е in small letters. House is compared with its case kept, so the
        // capital finds neither, and yo=same must not loosen that.
        add("house, case kept", {u"--house"_s, u"7Е"_s}, "0", "0");
        // The stored bodies are Ё and е. The small ё finds the capital one by default, so body
        // ignores case where house does not.
        add("body", {u"--body"_s, u"ё"_s}, "1", "2");
        // By default only Петрова Анна lives on Зеленая, and петров matches the start of her name.
        // With yo=same Петров Олег on Зелёная is found too.
        add("name and street", {u"--name"_s, u"петров"_s, u"--street"_s, u"зеленая"_s}, "1", "2");
    }

    void yoAndYeAlike()
    {
        QFETCH(QStringList, search);
        QFETCH(QString, exact);
        QFETCH(QString, same);
        // Filled once, on the first data row: for each of the two --yo settings a SQLite directory
        // and, where the fixture runs, a PostgreSQL database. That makes four directories with the
        // server and two without.
        if (m_yoDirectories.empty()) {
            // The near names are extended by two rows that spell the same street, house, body and
            // settlement once with ё and once with е.
            writeFile(path(u"yo.csv"_s),
                kNearNamesCsv
                    + ",Петров Олег,Зелёная,7ё,Ё,1,100014,Сёмкино\n"
                      ",Петрова Анна,Зеленая,7е,е,2,100015,Семкино\n");
            const std::optional<PostgresServer> server = postgresServer();
            for (const char* built : {"exact", "same"}) {
                const QStringList load {u"--persons"_s, path(u"yo.csv"_s), u"--enterprises"_s,
                    path(u"enterprises.csv"_s), u"--yo"_s, QString::fromLatin1(built)};
                const QString dir = path(u"yo-sqlite-"_s + QString::fromLatin1(built));
                ToolRun run = runTool(QStringList {u"import"_s, dir} + load);
                QVERIFY2(run.exitCode == 0, qPrintable(run.err));
                m_yoDirectories.push_back({dir, sqliteAlias(dir)});
                if (!server)
                    continue;
                const QString dbname = u"tst_import_yo_"_s + QString::fromLatin1(built);
                createPostgresDatabase(*server, dbname);
                run = runTool(QStringList {u"import"_s, u"--pg"_s, server->conninfo(dbname)} + load);
                QVERIFY2(run.exitCode == 0, qPrintable(run.err));
                const QString pgDir = path(u"yo-pg-"_s + QString::fromLatin1(built));
                QVERIFY(QDir().mkpath(pgDir));
                m_yoDirectories.push_back({pgDir, postgresAlias(*server, dbname)});
            }
        }
        // Each directory is searched under both settings, including the one its structures were
        // not built for. The expected count depends on the setting alone, never on the directory.
        for (const auto& [dir, alias] : m_yoDirectories) {
            for (const bool yoSame : {false, true}) {
                // The setting is a section of the desk's own settings file.
                const QString config = writeConfig(dir, alias);
                if (yoSame) {
                    // The file is closed at the end of this block, so the appended section is on
                    // disk before the tool reads it. The next writeConfig() truncates the file, so
                    // the section does not leak into a later exact search.
                    QFile file(config);
                    QVERIFY(file.open(QIODevice::Append));
                    file.write("\n[search]\nyo=same\n");
                }
                const ToolRun run = runTool(QStringList {u"search"_s, u"--config"_s, config, u"--window"_s,
                                                u"persons"_s, u"--edition"_s, u"a"_s}
                    + search);
                QVERIFY2(run.exitCode == 0, qPrintable(run.err));
                // No phone is looked up here, so no cursor line follows and the count is the last
                // line.
                const QString countLine = run.out.split(u'\n', Qt::SkipEmptyParts).last();
                QVERIFY2(countLine == u"COUNT OF phone\t"_s + (yoSame ? same : exact),
                    qPrintable(config + (yoSame ? u" yo=same: "_s : u" exact: "_s) + run.out));
            }
        }
    }

    void postgresFailedImportChangesNothing()
    {
        const std::optional<PostgresServer> server = postgresServer();
        if (!server)
            QSKIP("no PostgreSQL fixture (run through ctest)");
        const QString dbname = u"tst_import_failed"_s;
        // Roles belong to the whole server, so tst_desk may be left from an earlier run.
        // Re-creating the database removes the grants the role held in it, without which the DROP
        // ROLE below could be refused.
        createPostgresDatabase(*server, dbname);
        const QString conninfo = server->conninfo(dbname);
        ToolRun run = runTool({u"import"_s, u"--pg"_s, conninfo, u"--persons"_s, path(u"persons.csv"_s),
            u"--enterprises"_s, path(u"enterprises.csv"_s)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The desks' role may read the directory; a new load must not take that away.
        QVERIFY(sql(conninfo,
            u"DROP ROLE IF EXISTS tst_desk; CREATE ROLE tst_desk; "
            "GRANT SELECT ON chast_am, firsttable_am TO tst_desk"_s)
                    .isEmpty());

        writeFile(path(u"pg-bad.csv"_s),
            manyRows(3000, "a,b,c,d,e,f,g,h", "hidden,name,street,house,body,flat,phone,settlement,comment\n"));
        // The file itself is well formed, so this import has to fail on its header, before any
        // question of a bad row.
        run = runTool({u"import"_s, u"--pg"_s, conninfo, u"--persons"_s, path(u"enterprises.csv"_s)});
        QCOMPARE(run.exitCode, 1); // an enterprises file is not a persons file: comment is unknown
        run = runTool({u"import"_s, u"--pg"_s, conninfo, u"--persons"_s, path(u"persons.csv"_s), u"--enterprises"_s,
            path(u"pg-bad.csv"_s)});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"строка 3002"_s), qPrintable(run.err));
        // After both failures the rows must be those of the first import. Reading by id also shows
        // that their order has not changed.
        COMPARE_ROWS(readRows(u"QPSQL"_s, conninfo, DirectoryTable::Persons), expectedPersons());
        COMPARE_ROWS(readRows(u"QPSQL"_s, conninfo, DirectoryTable::Enterprises), expectedEnterprises());
        // Nothing of the failed load is left: no table set aside, the tables and their search structures as before.
        QCOMPARE(sql(conninfo,
                     u"SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables "
                     "WHERE schemaname = current_schema()"_s),
            u"chast_am,chast_am_columns,chast_am_name_pieces,chast_am_name_trigrams,chast_am_search,chast_am_values,"
            "chast_am_words,dirdesk_search_meta,firsttable_am,firsttable_am_columns,firsttable_am_name_pieces,"
            "firsttable_am_name_trigrams,firsttable_am_search,firsttable_am_values,firsttable_am_words"_s);

        // A load that succeeds replaces the rows, keeps the grants and the index names.
        run = runTool({u"import"_s, u"--pg"_s, conninfo, u"--enterprises"_s, path(u"enterprises.csv"_s)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The second load replaces tables that a reload has itself put in place, so a name or a
        // grant that holds for one replacement only would show in the checks below.
        run = runTool({u"import"_s, u"--pg"_s, conninfo, u"--enterprises"_s, path(u"enterprises.csv"_s)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Each privilege is cast to text and the five are joined, so the expected value is true
        // five times over. The GRANT named only the two main tables, yet the search tables and
        // dirdesk_search_meta have to be readable for the role as well.
        QCOMPARE(sql(conninfo,
                     u"SELECT has_table_privilege('tst_desk', 'firsttable_am', 'SELECT')::text || "
                     "has_table_privilege('tst_desk', 'chast_am', 'SELECT')::text || "
                     "has_table_privilege('tst_desk', 'firsttable_am_search', 'SELECT')::text || "
                     "has_table_privilege('tst_desk', 'firsttable_am_name_trigrams', 'SELECT')::text || "
                     "has_table_privilege('tst_desk', 'dirdesk_search_meta', 'SELECT')::text"_s),
            u"truetruetruetruetrue"_s);
        // The index names are listed in sorted order, so one that was renamed, doubled or lost
        // during the two loads changes the joined text.
        QCOMPARE(sql(conninfo,
                     u"SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes "
                     "WHERE tablename = 'firsttable_am_search'"_s),
            u"firsttable_am_search_house,firsttable_am_search_lcomment,firsttable_am_search_lsettlement,"
            "firsttable_am_search_lstreet,firsttable_am_search_name,firsttable_am_search_phone,"
            "firsttable_am_search_pkey,firsttable_am_search_written"_s);
    }

    void passwordIsNeverShown()
    {
        const std::optional<PostgresServer> server = postgresServer();
        if (!server)
            QSKIP("no PostgreSQL fixture (run through ctest)");
        const QString secret = u"Sekret-4711"_s;
        // The forms cover key=value, the same with blanks and quotes, a URI, and a string that
        // does not parse. The first three name a database that does not exist, so each call ends
        // in an error message, which is the text under test.
        const QStringList conninfos {
            server->conninfo(u"no_such_database"_s) + u" password="_s + secret,
            server->conninfo(u"no_such_database"_s) + u" password = '"_s + secret + u"'"_s,
            u"postgresql://postgres:"_s + secret + u"@"_s + server->host + u":"_s + server->port
                + u"/no_such_database"_s,
            u"host="_s + server->host + u" password "_s + secret, // libpq cannot read this one
        };
        for (const QString& conninfo : conninfos) {
            const ToolRun run = runTool({u"import"_s, u"--pg"_s, conninfo, u"--persons"_s, path(u"persons.csv"_s)});
            QCOMPARE(run.exitCode, 1);
            // Both output streams are searched, since the connection string could be repeated in
            // either.
            QVERIFY2(!run.err.contains(secret) && !run.out.contains(secret), qPrintable(run.err));
            // The message must still say that PostgreSQL was the cause, so a tool that prints
            // nothing at all does not pass.
            QVERIFY2(run.err.contains(u"PostgreSQL"_s), qPrintable(run.err));
        }
    }

private:
    QString path(const QString& name) const { return m_tmp.filePath(name); }
    QStringList m_suggestConfigs; // the directories of the suggestions, imported once
    std::vector<std::pair<QString, AliasSettings>> m_yoDirectories; // built for yo exact, then same

    // Runs statements; returns the first value of the last one's first row, or its error.
    static QString sql(const QString& conninfo, const QString& statements)
    {
        // Stays empty when each statement succeeds and none returns a row, which is why the call
        // that creates the role and its grants checks for an empty result.
        QString result;
        const QString connection = u"tst_import_sql"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
            db.setConnectOptions(conninfo);
            if (!db.open()) {
                result = db.lastError().text();
            } else {
                QSqlQuery q(db);
                // The split is made at every semicolon, so a statement given here must not contain
                // one inside a quoted text.
                for (const QString& statement : statements.split(u';', Qt::SkipEmptyParts)) {
                    if (!q.exec(statement)) {
                        result = q.lastError().text();
                        // The first error ends the run, and its text takes the place of any value
                        // read before it.
                        break;
                    }
                    // A statement without rows leaves the value of an earlier one standing.
                    if (q.next())
                        result = q.value(0).toString();
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return result;
    }

    // Holds the CSV files, the SQLite directories and the config files. It is removed together
    // with the test object.
    QTemporaryDir m_tmp;
    // The number of the next failed-import directory, counted up once for each data row.
    int m_case = 0;
};

// Creates a QCoreApplication, so the test needs no display. An application object has to exist,
// because Qt loads its SQL drivers as plugins.
QTEST_GUILESS_MAIN(ImportTest)
#include "tst_import.moc"
